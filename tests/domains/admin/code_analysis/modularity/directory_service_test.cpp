// The file collection: default and given patterns, the extension lists, root
// resolution, and projects below folders the default excludes name.
#include "domains/admin/code_analysis/modularity/services/directory_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "modularity_fixture.h"
#include "testkit/result_matchers.h"

namespace halvo::modularity {
namespace {

using testing::Project;
using Files = std::vector<std::string>;
using Patterns = std::optional<std::vector<std::string>>;
using ::testing::HasSubstr;

Files sorted(Files f) {
  std::sort(f.begin(), f.end());
  return f;
}

class Collection : public ::testing::Test {
 protected:
  Collection() : project("src-vessa") {
    for (auto rel : {"src/a.ts", "src/b.RS", "src/c.min.js", "src/d.bundle.ts", "src/e.lock", "src/Makefile",
                     "src/.gitignore", "src/f.txt", "src/node_modules/x.ts", "src/target/y.rs", "src/g.md"})
      project.write(rel, "x");
  }
  Files collect(Files roots, Patterns include = std::nullopt, Patterns exclude = std::nullopt,
                const ModularityConfig& config = default_modularity_config()) {
    auto r = collect_modularity_files(roots, include, exclude, config);
    EXPECT_THAT(r, IsOk());
    return r ? sorted(*r) : Files{};
  }
  std::string at(const std::string& rel) { return project.path(rel); }
  Project project;
};

TEST_F(Collection, DefaultsAndExtensionLists) {
  // "src" is not below the working directory src-vessa: it resolves against the project root. The
  // default patterns are case-sensitive: b.RS passes the extension lists but no pattern.
  EXPECT_EQ(collect({"src"}), sorted({at("src/a.ts"), at("src/g.md")}));
  auto config = default_modularity_config();
  config.extensions.excluded.push_back("md");
  EXPECT_EQ(collect({"src"}, std::nullopt, std::nullopt, config), Files{at("src/a.ts")});
  // An empty include list skips the include test; the extension lists still decide.
  config = default_modularity_config();
  config.extensions.relevant.push_back("txt");
  EXPECT_EQ(collect({"src"}, Files{}, std::nullopt, config),
            sorted({at("src/a.ts"), at("src/b.RS"), at("src/f.txt"), at("src/g.md")}));
  // Given patterns replace the defaults and match paths relative to the project root too.
  EXPECT_EQ(collect({"src"}, Files{"**/*.ts"}), Files{at("src/a.ts")});
  EXPECT_EQ(collect({"src"}, Files{"src/*.md"}), Files{at("src/g.md")});
  // Given excludes add to the defaults: node_modules stays out whatever the request says.
  EXPECT_EQ(collect({"src"}, Files{"**/*.ts"}, Files{"**/a.*"}), Files{});
  EXPECT_EQ(collect({"src"}, Files{"**/x.ts"}, Files{}), Files{});
}

TEST_F(Collection, RootsResolveAgainstTheProjectRootThenTheWorkingDirectory) {
  project.write("src-vessa/src/main.rs", "fn main() {}");
  project.write("src-vessa/lib/k.rs", "");
  EXPECT_EQ(collect({"."}), sorted({at("package.json"), at("src/a.ts"), at("src/g.md"),
                                    at("src-vessa/lib/k.rs"), at("src-vessa/src/main.rs")}));
  // "src" exists under both: the project root wins; "lib" only under the working directory.
  EXPECT_EQ(collect({"src", "lib"}), sorted({at("src/a.ts"), at("src/g.md"), at("src-vessa/lib/k.rs")}));
  EXPECT_EQ(collect({"missing", at("src/a.ts")}), Files{at("src/a.ts")});
  auto twice = collect_modularity_files({"src", "src"}, Files{"**/*.ts"}, std::nullopt, default_modularity_config());
  EXPECT_EQ(*twice, (Files{at("src/a.ts"), at("src/a.ts")}));
}

TEST(CollectionOutsideTheProject, AProjectBelowABuildFolderStillHasFiles) {
  test::TempDir dir;
  dir.write("build/proj/package.json", "{}");
  dir.write("build/proj/src-vessa/src/lib.rs", "");
  dir.write("build/proj/src/app.ts", "");
  dir.write("build/proj/src/build/gen.ts", "");
  test::ScopedCwd cwd(dir.path() / "build/proj/src-vessa");
  auto r = collect_modularity_files({"src"}, std::nullopt, std::nullopt, default_modularity_config());
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(*r, Files{(dir.path() / "build/proj/src/app.ts").string()});
}

TEST(CollectionPatterns, ABadPatternFailsBeforeAnyWalk) {
  auto r = collect_modularity_files({"."}, Files{"src/[abc"}, Files{"[x"}, default_modularity_config());
  ASSERT_FALSE(r);
  EXPECT_THAT(r, HasError(HasSubstr("src/[abc")));
}

}  // namespace
}  // namespace halvo::modularity
