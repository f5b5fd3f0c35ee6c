// The diff of many paths from one git run: how the run's output is cut into
// the parts of its files, and each path's diff against a run of its own.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "domains/admin/git/git_for_tests.h"
#include "domains/admin/git/git_sandbox.h"
#include "domains/admin/git/release/services/git_diff_service.h"
#include "domains/admin/git/release/services/path_diffs.h"
#include "testkit/result_matchers.h"

namespace halvo::release {
namespace {

using git::testing::GitSandbox;
using git::testing::ScopedCwd;
namespace fs = std::filesystem;


TEST(SplitFileDiffs, OnePartPerListedFile) {
  using namespace std::string_literals;
  const std::string raw = ":100644 100644 1 2 M\0a.txt\0:100644 100644 3 4 M\0b c\0\0"s;
  const std::string a = "diff --git a/a.txt b/a.txt\nindex 1..2\n--- a/a.txt\n+++ b/a.txt\n@@ -1 +1 @@\n-diff --git x\n+y\n";
  const std::string b = "diff --git a/b c b/b c\nBinary files a/b c and b/b c differ\n";
  // The parts are views of the output: it outlives them.
  const std::string out = raw + a + b;
  auto parts = split_file_diffs(out);
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->size(), 2u);
  EXPECT_EQ((*parts)[0].path, "a.txt");
  EXPECT_EQ((*parts)[0].patch, a) << "a hunk line never starts a part";
  EXPECT_EQ((*parts)[1].path, "b c");
  EXPECT_EQ((*parts)[1].patch, b);

  auto none = split_file_diffs("");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  const std::string unmerged_out = ":000000 000000 0 0 U\0u.txt\0\0* Unmerged path u.txt\n"s;
  auto unmerged = split_file_diffs(unmerged_out);
  ASSERT_TRUE(unmerged);
  EXPECT_EQ((*unmerged)[0].patch, "* Unmerged path u.txt\n");
  // Output of another shape is no reading.
  for (const std::string& odd : {raw + a, raw, ":100644 100644 1 2 M\0a.txt\0"s + a, "diff --git a/x b/x\n"s,
                                 raw + "preamble\n" + a + b})
    EXPECT_FALSE(split_file_diffs(odd)) << odd;
}

// Each path's diff from the joint run is the diff git prints for that path
// alone: files, folders, "./" and ".." spellings, the top folder, a name that
// names nothing, an absolute path and one outside the repository.
TEST(PathDiffs, EachPathAsGitPrintsItAlone) {
  GitSandbox repo;
  auto put = [&](const std::string& path, const std::string& text) {
    fs::create_directories((repo.work() / path).parent_path());
    std::ofstream(repo.work() / path, std::ios::binary) << text;
  };
  for (const char* f : {"a.txt", "dir/b.txt", "dir/sub/c.txt", "dir2/d.txt", "gone.txt", "*.txt"}) put(f, "1\n");
  repo.git_ok({"add", "-A"});
  repo.git_ok({"commit", "-q", "-m", "base"});
  for (const char* f : {"a.txt", "dir/b.txt", "dir/sub/c.txt", "dir2/d.txt", "*.txt"}) put(f, "2\n");
  fs::remove(repo.work() / "gone.txt");
  const std::vector<std::string> paths = {"a.txt", "dir", "dir/", "./dir/sub/../b.txt", "dir/sub/c.txt", "gone.txt",
                                          "", ".", "none.txt", "*.txt", "dir2/d.txt/", (repo.work() / "a.txt").string(),
                                          "../outside.txt", "a.txt"};
  for (const bool staged : {false, true}) {
    SCOPED_TRACE(staged ? "staged" : "working tree");
    if (staged) repo.git_ok({"add", "-A"});
    std::vector<std::string> options{"--unified=1"};
    if (staged) options.insert(options.begin(), "--cached");
    auto diffs = path_diffs(test::real_git(repo.work().string()), options, paths);
    ASSERT_THAT(diffs, IsOk());
    ASSERT_EQ(diffs->size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
      std::vector<std::string> args{"--literal-pathspecs", "diff"};
      args.insert(args.end(), options.begin(), options.end());
      args.insert(args.end(), {"--", paths[i]});
      auto alone = repo.git(args);
      if (!alone.success()) {
        EXPECT_FALSE((*diffs)[i]) << "'" << paths[i] << "'";
        continue;
      }
      ASSERT_TRUE((*diffs)[i]) << "'" << paths[i] << "'";
      EXPECT_EQ(*(*diffs)[i], alone.out) << "'" << paths[i] << "'";
    }
  }
}

// The prompt's diffs: the repository is found once and each side's diffs
// come from one git run, whatever the number of selected paths.
TEST(PathDiffs, ThePromptAsksGitAFewTimes) {
  GitSandbox repo;
  std::vector<std::string> selected;
  for (int i = 0; i < 60; ++i) selected.push_back("f" + std::to_string(i) + ".rs");
  for (const auto& f : selected) std::ofstream(repo.work() / f) << "1\n";
  repo.git_ok({"add", "-A"});
  repo.git_ok({"commit", "-q", "-m", "base"});
  for (const auto& f : selected) std::ofstream(repo.work() / f) << "2\n";
  ScopedCwd cwd{repo.work()};
  process::FakeRunner runner([](const process::Command& c) { return process::system_runner().run(c); });
  auto context = get_diff_context_for_prompt(test::git_through(runner), selected);
  ASSERT_THAT(context, IsOk());
  ASSERT_EQ(context->file_diffs.size(), selected.size());
  EXPECT_EQ(context->file_diffs.at("f7.rs"), repo.git_ok({"diff", "--unified=1", "--", "f7.rs"}));
  std::size_t tops = 0, diffs = 0;
  for (const auto& c : runner.calls()) {
    tops += std::count(c.args.begin(), c.args.end(), "rev-parse");
    diffs += std::count(c.args.begin(), c.args.end(), "diff");
  }
  EXPECT_EQ(tops, 1u);
  EXPECT_LE(diffs, 6u) << "the listing's four runs and one diff run per side";
}

}  // namespace
}  // namespace halvo::release
