// Target resolution and the file collection of a scalability run.
#include <filesystem>

#include <gtest/gtest.h>

#include "domains/admin/code_analysis/code_scalability/analysis/file_collection.h"
#include "scalability_fixture.h"
#include "testkit/result_matchers.h"

namespace halvo::code_scalability {
namespace {

using testing::ScalabilityProject;
namespace fs = std::filesystem;

// The expected strings are built from the actual working folder, so the checks hold wherever the
// tests run.
TEST(ScalabilityTargetTest, ResolvedBelowTheParentOfTheWorkingFolder) {
  ScalabilityProject p;
  const std::string root = fs::current_path().parent_path().string();
  // The dot itself is dropped but the separator stays, hence the trailing slash.
  EXPECT_EQ(resolve_scalability_target(".").value(), root + "/");
  EXPECT_EQ(resolve_scalability_target("./src").value(), root + "/src");
  EXPECT_EQ(resolve_scalability_target(".\\src").value(), root + "/src");
  EXPECT_EQ(resolve_scalability_target("src").value(), root + "/src");
  // An absolute path is not put below the parent folder; only its backslashes are turned into
  // slashes.
  EXPECT_EQ(resolve_scalability_target("/abs\\olute").value(), "/abs/olute");
}

class CollectionTest : public ::testing::Test {
 protected:
  CollectionTest() {
    p.write("src/top.rs", "fn a() {}");
    p.write("src/deep/inner.rs", "fn b() {}");
    p.write("src/deep/view.ts", "x");
    p.write("src/deep/view.tsx", "x");
    p.write("src/lib.js", "x");
    p.write("src/node_modules/dep/index.rs", "x");
    // The folder's name merely contains "node_modules", yet its file is left out along with the
    // real one until include_node_modules is set.
    p.write("src/my_node_modules_old/keep.rs", "x");
    // The tests need this to be the src folder just written, so the working folder must lie
    // directly below the project's root by now.
    request.target_path = resolve_scalability_target("src").value();
  }
  // lexically_relative works on the path text alone, so a file reached through a link keeps the
  // link's name. Sorting frees the checks from the order of collection; expected lists must be
  // written in sorted order.
  std::vector<std::string> relative(const std::vector<std::string>& files) const {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(fs::path(f).lexically_relative(request.target_path).string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Reads the request as it stands at the call. A failed collection marks the test as failed and
  // gives an empty list, so a check for emptiness cannot hide it.
  std::vector<std::string> collect() {
    auto r = collect_scalability_files(request);
    EXPECT_THAT(r, IsOk());
    return r ? relative(*r) : std::vector<std::string>{};
  }

  ScalabilityProject p;
  // Each test starts with a fresh request, but changes add up within one test.
  ScalabilityRequest request;
};

TEST_F(CollectionTest, BuiltInPatternsBySwitch) {
  EXPECT_TRUE(collect().empty());  // no include patterns, every switch off
  request.analyze_rust = true;
  EXPECT_EQ(collect(), (std::vector<std::string>{"deep/inner.rs", "top.rs"}));
  request.analyze_ts = true;
  request.analyze_other = true;
  EXPECT_EQ(collect(), (std::vector<std::string>{"deep/inner.rs", "deep/view.ts", "deep/view.tsx", "lib.js", "top.rs"}));
  request.include_node_modules = true;
  request.analyze_ts = request.analyze_other = false;
  EXPECT_EQ(collect(), (std::vector<std::string>{"deep/inner.rs", "my_node_modules_old/keep.rs",
                                                 "node_modules/dep/index.rs", "top.rs"}));
}

TEST_F(CollectionTest, GivenPatternsSizeLimitAndFailures) {
  request.analyze_ts = true;
  request.include_patterns = {"*.rs"};  // a star crosses folders; the switches are not consulted
  request.exclude_patterns = {"top.rs"};
  // The node_modules files match "*.rs" too, but stay out because include_node_modules is still
  // off.
  EXPECT_EQ(collect(), (std::vector<std::string>{"deep/inner.rs"}));

  request.exclude_patterns = {};
  request.max_file_size = 9;  // "fn a() {}" is exactly 9 bytes
  EXPECT_EQ(collect(), (std::vector<std::string>{"deep/inner.rs", "top.rs"}));
  // One byte below the size of both files: nothing is left, which is an empty success and not an
  // error.
  request.max_file_size = 8;
  EXPECT_TRUE(collect().empty());

  request.include_patterns = {"[unclosed"};
  EXPECT_TRUE(collect_scalability_files(request).error().text().starts_with("Invalid include pattern: "));
  // A valid include pattern again, so that the exclude pattern is the one reported.
  request.include_patterns = {"*.rs"};
  request.exclude_patterns = {"{a,b"};
  EXPECT_TRUE(collect_scalability_files(request).error().text().starts_with("Invalid exclude pattern: "));

  // The broken exclude pattern is still set, so this also pins that a missing target is reported
  // before the patterns are.
  request.target_path = (p.root() / "missing").string();
  EXPECT_EQ(collect_scalability_files(request).error().text(), "Target path does not exist: " + request.target_path);

  // A file as the target has the empty relative path, which the built-in patterns never match.
  request = ScalabilityRequest{.target_path = (p.root() / "src/top.rs").string(), .analyze_rust = true};
  EXPECT_TRUE(collect().empty());
}

// Links are followed inside the target and loops end; a link that leads out of
// the target (to a folder beside it, or to a file there) is neither entered nor read.
TEST_F(CollectionTest, LinksAreFollowedInsideTheTargetAndLoopsEnd) {
  fs::create_directories(p.root() / "outside");
  p.write("outside/linked.rs", "fn c() {}");
  p.write("src/shared/common.rs", "fn d() {}");
  fs::create_directory_symlink(p.root() / "outside", p.root() / "src/link");
  fs::create_symlink(p.root() / "outside/linked.rs", p.root() / "src/file-link.rs");
  // A relative link is resolved from the folder holding it, src/deep, so this one leads to
  // src/shared.
  fs::create_directory_symlink("../shared", p.root() / "src/deep/shared");
  fs::create_directory_symlink(p.root() / "src", p.root() / "src/deep/back");  // a loop
  request.analyze_rust = true;
  // common.rs is listed under both of its paths, while nothing appears below deep/back.
  EXPECT_EQ(collect(), (std::vector<std::string>{"deep/inner.rs", "deep/shared/common.rs", "shared/common.rs", "top.rs"}));
}

}  // namespace
}  // namespace halvo::code_scalability
