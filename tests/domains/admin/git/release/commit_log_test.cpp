#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domains/admin/git/git_sandbox.h"
#include "domains/admin/git/release/services/git_service.h"
#include "platform/env/env.h"
#include "platform/process/process.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"

namespace halvo::release {
namespace {

using git::testing::GitSandbox;
using git::testing::ScopedCwd;
namespace fs = std::filesystem;

// What the commit log answers in each shape of repository, against real git,
// and how many times git starts for it: whether there is a history to read
// is asked before the log, never after a failure.
TEST(CommitLog, EachShapeOfRepositoryAnswersWhatGitSaysAndGitIsNotAskedAgainAfterTheLog) {
  struct Case {
    std::string name;
    // Makes the shape in the sandbox (a repository with two commits) and
    // answers the folder to read from; none: it cannot be made here.
    std::function<std::optional<fs::path>(GitSandbox&, test::TempDir&)> make;
    std::optional<std::string> git_dir;  // GIT_DIR while the log is read
    std::optional<CommitRange> range;
    // The answer: the number of commits, or git's own text of the log's refusal.
    std::optional<std::size_t> commits;
    std::size_t git_runs;
  };
  auto plain = [](GitSandbox& repo, test::TempDir&) -> std::optional<fs::path> { return repo.work(); };
  const std::vector<Case> cases = {
      {"a good repository", plain, std::nullopt, std::nullopt, 2, 2},
      {"a range git refuses", plain, std::nullopt, CommitRange{"refs/tags/none"}, std::nullopt, 2},
      // git is asked whether it finds a repository, and whether it refuses what it finds.
      {"no repository",
       [](GitSandbox&, test::TempDir& elsewhere) -> std::optional<fs::path> { return elsewhere.path(); },
       std::nullopt, std::nullopt, 0, 3},
      {"a .git file that names no repository",
       [](GitSandbox&, test::TempDir& elsewhere) -> std::optional<fs::path> {
         elsewhere.write(".git", "gitdir: /nonexistent/halvo-nowhere\n");
         return elsewhere.path();
       },
       std::nullopt, std::nullopt, std::nullopt, 4},
      {"a repository without commits",
       [](GitSandbox&, test::TempDir& elsewhere) -> std::optional<fs::path> {
         auto made = process::system_runner().run({.program = "git", .args = {"init", "-q", elsewhere.path().string()}});
         if (!made || !made->success()) return std::nullopt;
         return elsewhere.path();
       },
       std::nullopt, std::nullopt, 0, 2},
      {"a GIT_DIR that names no repository",
       [](GitSandbox&, test::TempDir& elsewhere) -> std::optional<fs::path> { return elsewhere.path(); },
       "/nonexistent/halvo-git-dir", std::nullopt, std::nullopt, 2},
      {"a repository of another owner",
       [](GitSandbox& repo, test::TempDir&) -> std::optional<fs::path> {
         if (::geteuid() != 0) return std::nullopt;
         auto owned =
             process::system_runner().run({.program = "chown", .args = {"-R", "12345:12345", repo.work().string()}});
         if (!owned || !owned->success()) return std::nullopt;
         return repo.work();
       },
       std::nullopt, std::nullopt, std::nullopt, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GitSandbox repo;
    repo.commit("feat: one", 10);
    repo.commit("fix: two", 20);
    test::TempDir elsewhere{"halvo-history"};
    auto folder = c.make(repo, elsewhere);
    if (!folder) {
      std::cout << "[ SKIPPED  ] " << c.name << ": cannot be made here\n";
      continue;
    }
    env::ScopedOverride git_dir{"GIT_DIR", c.git_dir};
    env::ScopedOverride ceiling{"GIT_CEILING_DIRECTORIES", elsewhere.path().parent_path().string()};
    ScopedCwd cwd(*folder);
    // git's own words for the log, as it writes them here.
    process::Command log{.program = "git",
                         .args = {"log", "--pretty=tformat:" + std::string(kCommitFieldsFormat), "--date=short"},
                         .cwd = *folder};
    if (c.range) log.args.insert(log.args.end(), {c.range->from + ".." + c.range->to, "--"});
    auto said = process::system_runner().run(log);
    ASSERT_TRUE(said);

    process::FakeRunner counted([](const process::Command& command) { return process::system_runner().run(command); });
    auto commits = read_commit_log(test::process_outside().with_runner(counted), std::nullopt, std::nullopt, c.range);
    if (c.commits) {
      ASSERT_THAT(commits, IsOk());
      EXPECT_EQ(commits->size(), *c.commits);
    } else {
      ASSERT_FALSE(said->success());
      ASSERT_THAT(said->err, ::testing::StartsWith("fatal: "));
      EXPECT_THAT(commits, HasError(said->err));
    }
    EXPECT_EQ(counted.calls().size(), c.git_runs);
  }
}

}  // namespace
}  // namespace halvo::release
