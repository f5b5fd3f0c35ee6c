// The project root and the walk of a directory request, on a project laid
// out in a temporary folder with the working directory inside it.
#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "domains/admin/code_analysis/comment_density/register.h"
#include "domains/admin/code_analysis/comment_density/services/directory_service.h"
#include "testkit/scoped_cwd.h"
#include "platform/files/tree_walk.h"
#include "support/json/value.h"
#include "testkit/command_harness.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"

namespace halvo::comment_density {
namespace {

using test::ScopedCwd;

DirectoryAnalysisRequest request(std::vector<std::string> roots, std::vector<std::string> include = {},
                                 std::vector<std::string> exclude = {}, bool use_defaults = true) {
  DirectoryAnalysisRequest r;
  r.roots = std::move(roots);
  r.include_patterns = std::move(include);
  r.exclude_patterns = std::move(exclude);
  r.use_defaults = use_defaults;
  return r;
}

// The project: markers at the top, a front end below src, the back end below
// src-vessa with its build output; the working directory is src-vessa.
class ProjectTree : public ::testing::Test {
 protected:
  bool lay_out() {
    dir.write("package.json", "{}");
    dir.write("src/main.ts", "// a\n");
    dir.write("src/App.TSX", "x\n");
    dir.write("src/components/a.ts", "x\n");
    dir.write("src/components/b.js", "x\n");
    dir.write("src/assets/logo.ts", "x\n");
    dir.write("src/notes.txt", "x\n");
    dir.write("src/.hidden", "x\n");
    dir.write("src-vessa/src/main.rs", "fn main() {}\n");
    dir.write("src-vessa/Cargo.toml", "[package]\n");
    dir.write("src-vessa/target/debug/build.rs", "x\n");
    dir.write("node_modules/pkg/index.js", "x\n");
    dir.write("node_modules/pkg/index.ts", "x\n");
    return true;
  }

  std::string root() const { return dir.str(); }
  std::string at(const std::string& rel) const { return root() + "/" + rel; }

  std::vector<std::string> walk(const DirectoryAnalysisRequest& r) {
    auto files = walk_comment_density_roots(r);
    EXPECT_TRUE(files) << (files ? "" : files.error().text());
    return files ? *files : std::vector<std::string>{};
  }
  std::string failure(const DirectoryAnalysisRequest& r) {
    auto files = walk_comment_density_roots(r);
    EXPECT_FALSE(files);
    if (files) return "";
    EXPECT_THAT(files, HasErrorKind(ErrorKind::InvalidArgument));
    return files.error().text();
  }
  static std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }

  test::TempDir dir;
  bool laid_out = lay_out();
  ScopedCwd cwd{dir.path() / "src-vessa"};
};

TEST_F(ProjectTree, ProjectRootIsFoundUpwardOnlyWithBothMarkers) {
  EXPECT_EQ(find_project_root(), dir.path());
  EXPECT_EQ(find_project_root_from(dir.path() / "src-vessa" / "src"), dir.path());
  // A folder with only one marker does not count; none at all gives the start.
  test::TempDir other;
  other.write("a/b/package.json", "{}");
  EXPECT_EQ(find_project_root_from(other.path() / "a" / "b"), other.path() / "a" / "b");

  test::CommandHarness commands{register_comment_density_commands};
  auto answer = commands.invoke("get_project_root");
  ASSERT_THAT(answer, IsOk());
  EXPECT_EQ(*answer, json::Value(root()).dump());
}

TEST_F(ProjectTree, DefaultsFromTheProjectRoot) {
  // "." is the project root; rs and toml are not read outside the back-end
  // folder; upper-case extensions count; assets and node_modules are excluded.
  EXPECT_EQ(sorted(walk(request({}))),
            sorted({at("src/main.ts"), at("src/App.TSX"), at("src/components/a.ts"), at("src/components/b.js")}));
  EXPECT_EQ(sorted(walk(request({"."}))), sorted(walk(request({}))));
}

TEST_F(ProjectTree, BackEndRootReadsRustAndExcludesItsBuildOutput) {
  // target/debug/build.rs is excluded through its root-relative candidate.
  EXPECT_EQ(sorted(walk(request({"src-vessa"}))), sorted({at("src-vessa/src/main.rs"), at("src-vessa/Cargo.toml")}));
}

TEST_F(ProjectTree, GivenPatternsReplaceTheDefaults) {
  // "*" crosses "/"; a given include list is not merged with the defaults, so
  // node_modules files match when only the exclude list is defaulted away.
  EXPECT_EQ(walk(request({"src/components"}, {"*.ts"})), std::vector<std::string>{at("src/components/a.ts")});
  EXPECT_EQ(sorted(walk(request({"node_modules"}, {"**/*.ts"}, {"**/*.js"}))),
            std::vector<std::string>{at("node_modules/pkg/index.ts")});
  // Nested roots list the inner files twice.
  auto twice = walk(request({"src", "src/components"}, {"**/*.ts"}));
  EXPECT_EQ(std::count(twice.begin(), twice.end(), at("src/components/a.ts")), 2);
  // An absolute root and a root naming a file.
  EXPECT_EQ(walk(request({at("src/main.ts")}, {"**/*.ts"})), std::vector<std::string>{at("src/main.ts")});
}

TEST_F(ProjectTree, NothingMatchedNamesRootsListsAndCounters) {
  std::string defaults_exclude =
      R"(["node_modules/**", "target/**", "build/**", "dist/**", ".git/**", "**/icons/**", "**/assets/**", )"
      R"("**/*.png", "**/*.jpg", "**/*.jpeg", "**/*.svg", "**/*.ico", "**/*.icns"])";
  EXPECT_EQ(failure(request({"nope"})), "No files matched. cwd=" + at("src-vessa") +
                                            R"(, roots_resolved=[("nope", "<not found>")], include=["src/**", )"
                                            R"("src-vessa/**"], exclude=)" +
                                            defaults_exclude + ", scanned=0, ext_ok=0, included=0, excluded=0");
  // Without defaults an empty include list collects nothing. The counters
  // count the whole tree, node_modules included, although its folder is not
  // entered on the first pass.
  std::string text = failure(request({"."}, {}, {"node_modules/**"}, false));
  EXPECT_EQ(text, "No files matched. cwd=" + at("src-vessa") + R"(, roots_resolved=[(".", ")" + root() +
                      R"(")], include=[], exclude=["node_modules/**"], scanned=13, ext_ok=8, included=0, excluded=2)");
  // A root holding NUL names nothing (not the shorter path before it).
  EXPECT_NE(failure(request({std::string("src\0/x", 6)})).find("<not found>"), std::string::npos);
  // Quotes and backslashes inside texts are escaped.
  EXPECT_NE(failure(request({"a\"b\\c"})).find(R"([("a\"b\\c", "<not found>")])"), std::string::npos);
}

TEST_F(ProjectTree, BadPatternsStopBeforeTheWalk) {
  EXPECT_EQ(failure(request({"nope"}, {"src/[a"})), "Invalid glob pattern src/[a: unclosed character class; missing ']'");
  // The include list is compiled first.
  EXPECT_EQ(failure(request({"."}, {"{a"}, {"[b"})), "Invalid glob pattern {a: unclosed alternate group; missing '}'");
  auto empty = build_globset({});
  ASSERT_THAT(empty, IsOk());
  EXPECT_FALSE(empty->is_match("src/a.ts"));
}

TEST_F(ProjectTree, PruningKeepsTheFilesOfExcludedLookingFolders) {
  // "**/assets/**" prunes folders named assets, not folders whose names only
  // begin so, and a pattern with more than a literal prefix prunes nothing.
  dir.write("src/assets2/x.ts", "x\n");
  dir.write("src/build/y.ts", "x\n");
  auto files = walk(request({"src"}, {"**/*.ts"}, {"**/assets/**", "build/*.js"}));
  EXPECT_EQ(sorted(files), sorted({at("src/main.ts"), at("src/components/a.ts"), at("src/assets2/x.ts"),
                                   at("src/build/y.ts")}));
}

// Enough files that the patterns are matched on several workers: the files
// keep the order the folders list them in, over two roots (one outside the
// project), and the counters count every file once.
TEST(DensityWalk, ManyFilesKeepWalkOrderAndCounters) {
  test::TempDir dir{"halvo-density-walk"};
  test::TempDir outside{"halvo-density-outside"};
  dir.write("package.json", "{}");
  dir.write("src-vessa/Cargo.toml", "[package]\n");
  int files = 0, accepted = 0, dropped = 0;
  auto add = [&](const test::TempDir& where, const std::string& rel) {
    where.write(rel, "// x\n");
    ++files;
    if (!rel.ends_with(".txt")) ++accepted;
    if (rel.find("/drop_") != std::string::npos) ++dropped;
  };
  for (int f = 0; f < 6; ++f)
    for (int i = 0; i < 120; ++i) {
      static const char* const kinds[] = {"keep_{}.ts", "drop_{}.ts", "note_{}.txt", "keep_{}.py"};
      add(dir, fmt::format("src/a{}/", f) + fmt::format(fmt::runtime(kinds[i % 4]), i));
    }
  add(dir, "src/a0/keep_\xff.ts");  // not UTF-8: reported with a replacement character
  // Files beside the folders of a root, folders that the exclude list prunes
  // (near the root and further down), links to a folder (never entered) and
  // a link to a file (read as the file).
  add(dir, "src/keep_top.ts");
  add(dir, "src/zz/keep_z.ts");
  add(dir, "src/skipme/gone_1.ts");
  add(dir, "src/a4/skipme/gone_2.ts");
  // Folders within folders, which the walk lists a few levels down before
  // spreading it over the workers, and a root of one folder.
  for (int i = 0; i < 5; ++i) add(dir, fmt::format("src/a5/deep/x/keep_d{}.ts", i));
  add(dir, "src/a5/deep/keep_mid.ts");
  add(dir, "src/a5/deep/y/z/w/v/keep_v.ts");
  add(dir, "src/a5/deep/y/z/skipme/gone_3.ts");
  std::filesystem::create_directory_symlink(dir.path() / "src/a1", dir.path() / "src/linked");
  std::filesystem::create_directory_symlink(dir.path() / "src/a3", dir.path() / "src/a2/inner_link");
  std::filesystem::create_symlink(dir.path() / "src/a0/keep_0.ts", dir.path() / "src/keep_link.ts");
  ++files, ++accepted;
  for (int i = 0; i < 90; ++i) add(outside, fmt::format(fmt::runtime(i % 3 == 0 ? "o/keep_{}.js" : i % 3 == 1 ? "o/drop_{}.js" : "o/plain_{}.js"), i));
  ScopedCwd cwd{dir.path()};

  // The walk's own order of the files, kept by name.
  std::vector<std::string> expected;
  for (const std::string& root : {dir.str() + "/src", outside.str()})
    files::walk_tree(root, [&](const files::WalkEntry& e) {
      if (e.kind == files::EntryKind::file &&
          (std::string(e.name).starts_with("keep_") || std::string(e.name).starts_with("gone_")))
        expected.push_back(path_text(e.path));
      return files::Visit::go_on;
    });
  ASSERT_EQ(expected.size(), 6u * 60 + 1 + 5 + 8 + 30);
  std::erase_if(expected, [](const std::string& p) { return p.find("/skipme/") != std::string::npos; });

  auto found = walk_comment_density_roots(
      request({"src", outside.str()}, {"src/**", "**/keep_*"}, {"**/drop_*", "**/skipme/**"}, false));
  ASSERT_THAT(found, IsOk()) << found.error().text();
  EXPECT_EQ(*found, expected);

  auto none = walk_comment_density_roots(request({"src", outside.str()}, {"none/**"}, {"**/drop_*"}, false));
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().text().ends_with(fmt::format("scanned={}, ext_ok={}, included=0, excluded={}", files,
                                                         accepted, dropped)))
      << none.error().text();
}

TEST(PathText, InvalidUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(path_text(std::string_view("a/\xff.ts")), "a/\xEF\xBF\xBD.ts");
  EXPECT_EQ(path_text(std::string_view("a/ä.ts")), "a/ä.ts");
  EXPECT_EQ(comment_density_extensions().size(), 12u);
}

}  // namespace
}  // namespace halvo::comment_density
