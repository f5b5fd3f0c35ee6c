// The repository facts asked of git, and the callers that ask the same fact
// with failure rules of their own: a count git prints that is no number, a
// current branch git will not tell.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "domains/admin/git/branch/register.h"
#include "domains/admin/git/cleanup/register.h"
#include "domains/admin/git/cleanup/interface/app_state.h"
#include "domains/admin/git/git_sandbox.h"
#include "domains/admin/git/release/release_fixture.h"
#include "domains/admin/git/shared/register.h"
#include "domains/admin/git/shared/repository_facts.h"
#include "platform/env/env.h"
#include "support/json/value.h"
#include "testkit/command_harness.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"
#include "domains/admin/git/git_for_tests.h"

namespace halvo::git {
namespace {

namespace fs = std::filesystem;
using Json = json::Value;
using testing::GitSandbox;
using testing::ScopedCwd;
using Names = std::vector<std::string>;

TEST(RepositoryFacts, ReadTheTrimmedOutputOfARunThatSucceeded) {
  process::FakeRunner fake([](const process::Command& c) -> Result<process::Outcome> {
    if (c.args[0] == "branch") return process::exited(0, "  feature/x\r\n");
    if (c.args[0] == "remote") return process::exited(0, "origin\nmirror\n");
    if (c.args[0] == "rev-list") return process::exited(0, "2\t5\n");
    return process::exited(0, ".git\n");
  });
  const SharedGitConfig config = test::git_through(fake);
  EXPECT_EQ(ask_git(config, current_branch_fact()).value(), "feature/x");
  EXPECT_EQ(ask_git(config, git_dir_fact()).value(), ".git");
  EXPECT_EQ(ask_git(config, remote_names_fact()).value(), (Names{"origin", "mirror"}));
  auto counts = ask_git(config, ahead_behind_fact("main"));
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->pieces, (Names{"2", "5"}));
  EXPECT_EQ(counts->behind().value(), 2u);
  EXPECT_EQ(counts->ahead().value(), 5u);
  EXPECT_EQ(fake.calls()[3].args,
            (Names{"rev-list", "--left-right", "--count", "refs/remotes/origin/main...refs/heads/main"}));
}

// A git that failed has no value: its refusal, which keeps the finished run;
// only a git that did not start has none.
TEST(RepositoryFacts, AFailedRunHasNoValue) {
  struct Case {
    const char* name;
    Result<process::Outcome> run;
    std::string error;          // ask_git's error text
    std::string outcome_error;  // the refusal's own text where git did not run, "" when it keeps a run
    ErrorKind kind;             // ask_git's error kind
  };
  process::Outcome stopped = process::exited(0, "main\n");
  stopped.timed_out = true;
  const std::vector<Case> cases = {
      {"exit 128", process::exited(128, "main\n", "fatal: not a git repository\n"),
       "Git command 'git branch --show-current' failed: fatal: not a git repository\n", "", ErrorKind::ToolFailed},
      {"stopped at its time limit", stopped, "Git command 'git branch --show-current' failed: timed out after ", "",
       ErrorKind::TimedOut},
      {"not started", fail("Program not found: git"),
       "Git command 'git branch --show-current' failed: Program not found: git", "Program not found: git",
       ErrorKind::Unavailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    process::FakeRunner fake([&](const process::Command&) { return c.run; });
    const SharedGitConfig config = test::git_through(fake);
    auto asked = ask_git(config, current_branch_fact());
    ASSERT_FALSE(asked.has_value());
    EXPECT_TRUE(asked.error().display().starts_with(c.error)) << asked.error().display();
    EXPECT_EQ(asked.error().kind(), c.kind);
    if (!c.outcome_error.empty()) {
      ASSERT_FALSE(asked.error().run.has_value());
      EXPECT_EQ(asked.error().text(), c.outcome_error);
      continue;
    }
    ASSERT_TRUE(asked.error().run.has_value());
    EXPECT_EQ(asked.error().run->err, c.run->err);
  }
}

TEST(RepositoryFacts, SortsStatusLines) {
  using namespace std::string_view_literals;
  auto sorted = sort_status_lines(
      " M a.txt\0?? docs/new file.md\0R  new.txt\0old.txt\0A  caf\xE9.txt\0 M line\nbreak.txt\0??\0"sv);
  EXPECT_EQ(sorted.changes, (Names{" M a.txt", "R  old.txt -> new.txt", "A  \"caf\\351.txt\"", " M line\nbreak.txt"}));
  EXPECT_EQ(sorted.untracked, (Names{"docs/new file.md", ""}));
  EXPECT_TRUE(sort_status_lines("").changes.empty());
}

// The facts several commands ask, read from real git as their callers take
// them: a revision that names nothing has no value and git says nothing; the
// status listing keeps the blank that begins its first line.
TEST(RepositoryFacts, RevisionsFoldersAndTheStatusListing) {
  GitSandbox repo;
  fs::create_directories(repo.work() / "sub");
  const SharedGitConfig in_sub = test::real_git((repo.work() / "sub").string());

  auto unborn = ask_git(in_sub, verified_revision_fact("HEAD"));
  ASSERT_FALSE(unborn.has_value());
  ASSERT_TRUE(unborn.error().exited());
  EXPECT_EQ(unborn.error().run->exit_code, 1);
  EXPECT_EQ(unborn.error().run->err, "");

  repo.commit("first", 10);
  repo.tag("v1", 20);
  const std::string head = repo.git_ok({"rev-parse", "HEAD"}).substr(0, 40);
  struct Case {
    std::string revision;
    std::optional<std::string> value;
  };
  const std::vector<Case> cases = {{"HEAD", head}, {"refs/tags/v1^{commit}", head}, {"refs/tags/v2", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.revision);
    auto asked = ask_git(in_sub, verified_revision_fact(c.revision));
    ASSERT_TRUE(asked || asked.error().exited());
    EXPECT_EQ(asked ? std::optional<std::string>(*asked) : std::nullopt, c.value);
  }

  auto folders = ask_git(in_sub, repository_folders_fact());
  ASSERT_TRUE(folders) << folders.error().display();
  EXPECT_EQ(fs::path(folders->git_dir), fs::canonical(repo.work() / ".git"));
  EXPECT_EQ(fs::path(folders->top_level), fs::canonical(repo.work()));

  std::ofstream(repo.work() / "file.txt") << "changed\n";
  std::ofstream(repo.work() / "sub" / "new.txt") << "new\n";
  auto lines = ask_git(in_sub, status_lines_fact());
  ASSERT_TRUE(lines) << lines.error().display();
  EXPECT_EQ(lines->changes, (Names{" M file.txt"}));
  EXPECT_EQ(lines->untracked, (Names{"sub/"}));
}

// The facts one command each asks, read as that command takes them: local
// main's commit, where git says in its own words (unlike with -q) that there
// is none; a branch's upstream by its short name, a refusal for one without;
// origin's URL as git fetches from it, its insteadOf rules applied, beside
// the URL as configured.
TEST(RepositoryFacts, LocalMainUpstreamAndOriginsFetchUrl) {
  GitSandbox repo;
  const SharedGitConfig here = test::real_git(repo.work().string());
  auto no_main = ask_git(here, revision_fact("refs/heads/main"));
  ASSERT_FALSE(no_main.has_value());
  ASSERT_TRUE(no_main.error().exited());
  EXPECT_EQ(no_main.error().kind(), ErrorKind::ToolFailed);
  EXPECT_FALSE(no_main.error().text().empty()) << "git's own words";
  repo.commit("first", 10);
  EXPECT_EQ(ask_git(here, revision_fact("refs/heads/main")).value(), repo.git_ok({"rev-parse", "HEAD"}).substr(0, 40));

  auto untracked = ask_git(here, upstream_branch_fact("main"));
  ASSERT_FALSE(untracked.has_value());
  EXPECT_TRUE(untracked.error().exited());
  repo.git_ok({"push", "-q", "-u", "origin", "main"});
  EXPECT_EQ(ask_git(here, upstream_branch_fact("main")).value(), "origin/main");

  repo.git_ok({"config", "url." + repo.origin().parent_path().string() + "/.insteadOf", "mirror:"});
  repo.git_ok({"remote", "set-url", "origin", "mirror:origin.git"});
  EXPECT_EQ(ask_git(here, origin_fetch_url_fact()).value(), repo.origin().string());
  EXPECT_EQ(ask_git(here, origin_url_fact()).value(), "mirror:origin.git");
  repo.git_ok({"remote", "remove", "origin"});
  auto no_origin = ask_git(here, origin_fetch_url_fact());
  ASSERT_FALSE(no_origin.has_value());
  EXPECT_TRUE(no_origin.error().exited());
}

// The admin screens' status and the release's are one status built once:
// the same six fields from the same repository, only the last commit's
// record their own.
TEST(RepositoryFacts, BothStatusRecordsAgreeOnTheSameRepository) {
  GitSandbox repo;
  repo.commit("first", 10);
  repo.git_ok({"push", "-q", "-u", "origin", "main"});
  repo.commit("second", 20);
  std::ofstream(repo.work() / "file.txt") << "changed\n";
  std::ofstream(repo.work() / "new.txt") << "new\n";
  ScopedCwd cwd{repo.work()};
  test::CommandHarness shared{register_git_commands};
  test::CommandHarness release{release::register_release_commands};
  auto admin = shared.ok_json("shared_git_get_comprehensive_status");
  auto released = release.ok_json("get_git_status")["data"];
  for (const char* key : {"current_branch", "is_clean", "uncommitted_changes", "untracked_files", "ahead_count",
                          "behind_count"})
    EXPECT_EQ(admin[key], released[key]) << key;
  EXPECT_EQ(admin["uncommitted_changes"], Json::array({" M file.txt"}));
  EXPECT_EQ(admin["untracked_files"], Json::array({"new.txt"}));
  EXPECT_EQ(admin["ahead_count"], 1);
  EXPECT_EQ(admin["is_clean"], false);
  EXPECT_EQ(admin["last_commit"]["hash"], released["last_commit"]["hash"]);
}

// Whether there is a history to read, told by git's exit codes before the
// history is read: an empty repository has no commit for HEAD; a folder
// outside every repository has none; a question ended at its time limit is
// not asked further.
TEST(RepositoryFacts, TheStateOfTheHistoryBeforeItIsRead) {
  GitSandbox empty;
  GitSandbox committed;
  committed.commit("first", 10);
  test::TempDir outside{"halvo-norepo"};
  // What git finds and will not take is no "no repository": a ".git" file
  // that names none, a repository whose own configuration git cannot read.
  GitSandbox pointing;
  pointing.commit("first", 10);
  fs::create_directories(pointing.work() / "sub/deeper");
  std::ofstream(pointing.work() / "sub/.git") << "gitdir: /nonexistent/halvo-nowhere\n";
  GitSandbox unreadable;
  unreadable.commit("first", 10);
  std::ofstream(unreadable.work() / ".git/config", std::ios::app) << "[[[not a section\n";
  struct Case {
    const char* name;
    std::string folder;
    HistoryState state;
  } cases[] = {
      {"an empty repository", empty.work().string(), HistoryState::unborn},
      {"a repository with commits", committed.work().string(), HistoryState::present},
      {"no repository", outside.path().string(), HistoryState::absent},
      {"a .git file naming no repository", (pointing.work() / "sub").string(), HistoryState::refused},
      {"below a .git file naming no repository", (pointing.work() / "sub/deeper").string(), HistoryState::refused},
      {"a configuration git cannot read", unreadable.work().string(), HistoryState::refused},
  };
  for (const auto& c : cases)
    EXPECT_THAT(history_state(test::real_git(c.folder)), IsOkAndHolds(c.state)) << c.name;

  process::Outcome stopped = process::exited(128, "", "fatal: x\n");
  stopped.timed_out = true;
  process::FakeRunner fake([&](const process::Command&) -> Result<process::Outcome> { return stopped; });
  EXPECT_THAT(history_state(test::git_through(fake, committed.work().string())),
              IsOkAndHolds(HistoryState::refused));
  EXPECT_EQ(fake.calls().size(), 1u) << "git is not asked again";

  process::FakeRunner missing([](const process::Command&) -> Result<process::Outcome> {
    return fail("Program not found: git");
  });
  EXPECT_THAT(history_state(test::git_through(missing, committed.work().string())),
              HasError("Program not found: git"));
}

// GIT_DIR is read from the settings git runs with: where they name one, a
// repository git does not take is a refusal, not "no repository", and git is
// not asked whether it finds one.
TEST(RepositoryFacts, TheHistoryStateReadsGitDirFromTheRoomsSettings) {
  test::TempDir outside{"halvo-norepo"};
  // git as it answers where it finds no repository: every question about one
  // refused, a command that needs none (`config --list`) answered.
  process::FakeRunner refusing([](const process::Command& c) -> Result<process::Outcome> {
    if (std::find(c.args.begin(), c.args.end(), "config") != c.args.end()) return process::exited(0);
    return process::exited(128, "", "fatal: not a git repository\n");
  });
  const test::FixedSettings with_dir{{"GIT_DIR", "/nonexistent/halvo-git-dir"}};
  EXPECT_THAT(history_state(test::git_through(refusing, outside.path().string(), with_dir)),
              IsOkAndHolds(HistoryState::refused));
  EXPECT_EQ(refusing.calls().size(), 1u);
  const test::FixedSettings without;
  EXPECT_THAT(history_state(test::git_through(refusing, outside.path().string(), without)),
              IsOkAndHolds(HistoryState::absent));
  EXPECT_EQ(refusing.calls().size(), 4u) << "without GIT_DIR, git is asked whether it finds a repository";
}

// A tag named like the branch, at the commit origin's branch has: git takes
// a bare "main" for the tag, so each caller compares the branch by its full
// name and counts what `git status` counts.
TEST(RepositoryFacts, ATagNamedLikeTheBranchIsNotTakenForIt) {
  GitSandbox repo;
  repo.commit("first", 10);
  repo.git_ok({"push", "-q", "-u", "origin", "main"});
  repo.git_ok({"tag", "main"});
  repo.commit("second", 20);
  repo.commit("third", 30);
  ScopedCwd cwd{repo.work()};
  ASSERT_EQ(repo.git_ok({"status", "-sb"}), "## main...origin/main [ahead 2]\n");
  ASSERT_EQ(repo.git_ok({"rev-list", "--left-right", "--count", "origin/main...main"}), "0\t0\n")
      << "git no longer takes a bare name for the tag";

  test::CommandHarness shared{register_git_commands};
  test::CommandHarness release{release::register_release_commands};
  test::CommandHarness branches{branch::register_branch_commands};
  EXPECT_EQ(shared.ok("shared_git_get_ahead_behind_counts"), "[2,0]");
  auto comprehensive = shared.ok_json("shared_git_get_comprehensive_status");
  EXPECT_EQ(comprehensive["ahead_count"], 2);
  EXPECT_EQ(comprehensive["behind_count"], 0);
  auto status = release.ok_json("get_git_status");
  EXPECT_EQ(status["data"]["ahead_count"], 2) << status;
  EXPECT_EQ(status["data"]["behind_count"], 0) << status;
  EXPECT_EQ(branches.ok_json("get_branch_status")["ahead_behind"], (Json{{"ahead", 2}, {"behind", 0}}));
}

// A stand-in for git on PATH: one subcommand answers what the test says, every
// other call goes to the real git. So each caller meets an answer real git
// seldom gives, through its own command.
class GitFactCallers : public ::testing::Test, public release::testing::ReleaseCommands {
 protected:
  GitFactCallers() {
    repo.git_ok({"config", "user.name", "Ada Tester"});
    repo.git_ok({"config", "user.email", "ada@example.invalid"});
    repo.commit("first", 10);
    repo.git_ok({"push", "-q", "-u", "origin", "main"});
    commands.app().manage(std::make_shared<cleanup::GitCleanupState>());
    commands.bind(register_git_commands);
    commands.bind(cleanup::register_cleanup_commands);
  }

  // From now on `git SUBCOMMAND ...` prints `out` and `err` and exits with `code`.
  void answer(const std::string& subcommand, const std::string& out, const std::string& err = "", int code = 0) {
    bin.write("answer.out", out);
    bin.write("answer.err", err);
    const auto dir = bin.path().string();
    bin.write("git", "#!/bin/sh\nif [ \"$1\" = " + subcommand + " ]; then\n  cat '" + dir + "/answer.out'\n  cat '" +
                         dir + "/answer.err' >&2\n  exit " + std::to_string(code) + "\nfi\nexec '" +
                         real_git.string() + "' \"$@\"\n");
    fs::permissions(bin.path() / "git", fs::perms::owner_all);
  }
  static std::string text_of(const Result<std::string>& r) { return r ? *r : "error: " + r.error().text(); }

  const fs::path real_git = process::find_program("git").value();
  test::TempDir bin{"halvo-standin-git"};
  GitSandbox repo;
  ScopedCwd cwd{repo.work()};
  env::ScopedOverride path{"PATH", bin.path().string() + ":" + env::get("PATH").value_or("/usr/bin:/bin")};
  env::ScopedOverride folder{"GIT_REPOSITORY_PATH", std::nullopt};
};

// The shared queries read exactly two counts or none and fail on a piece
// that is no count; the release status reads at least two and takes such a
// piece as 0, the other count standing.
TEST_F(GitFactCallers, ABadCountFailsTheSharedQueryAndReadsZeroInTheReleaseStatus) {
  struct Case {
    std::string out;
    int code;
    std::string shared;  // shared_git_get_ahead_behind_counts
    long behind, ahead;  // get_git_status
  };
  const std::string failed =
      "error: Git command 'git rev-list --left-right --count refs/remotes/origin/main...refs/heads/main' failed: "
      "fatal: bad revision\n";
  const std::vector<Case> cases = {
      {"2\t5\n", 0, "[5,2]", 2, 5},
      {"1 x\n", 0, "error: Parse error: invalid digit found in string", 1, 0},
      {"x 3\n", 0, "error: Parse error: invalid digit found in string", 0, 3},
      {"-1 4\n", 0, "error: Parse error: invalid digit found in string", 0, 4},
      {"18446744073709551616 4\n", 0, "error: Parse error: number too large to fit in target type", 0, 4},
      {"1 2 3\n", 0, "[0,0]", 1, 2},
      {"7\n", 0, "[0,0]", 0, 0},
      {"", 128, failed, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    answer("rev-list", c.out, c.code ? "fatal: bad revision\n" : "", c.code);
    EXPECT_EQ(text_of(commands.invoke("shared_git_get_ahead_behind_counts")), c.shared);
    // The full status asks the same counts under the same rule.
    auto status = commands.invoke("shared_git_get_comprehensive_status");
    if (c.shared.starts_with("error: ")) {
      EXPECT_EQ(text_of(status), c.shared);
    } else {
      ASSERT_THAT(status, IsOk());
      EXPECT_EQ(Json::parse(*status)["ahead_count"], Json::parse(c.shared)[0]);
      EXPECT_EQ(Json::parse(*status)["behind_count"], Json::parse(c.shared)[1]);
    }
    auto release = commands.ok_json("get_git_status");
    ASSERT_TRUE(release["success"].get<bool>()) << release;
    EXPECT_EQ(release["data"]["behind_count"], c.behind);
    EXPECT_EQ(release["data"]["ahead_count"], c.ahead);
  }
}

// One current branch that git will not tell, and each caller's own words.
TEST_F(GitFactCallers, ACurrentBranchGitWillNotTellEndsEachCallerInItsOwnWords) {
  repo.git_ok({"checkout", "-q", "-b", "feature"});
  answer("branch", "", "fatal: no branch here\n", 128);
  const std::string shared = "Git command 'git branch --show-current' failed: fatal: no branch here\n";
  EXPECT_EQ(text_of(commands.invoke("shared_git_get_current_branch")), "error: " + shared);
  EXPECT_EQ(text_of(commands.invoke("shared_git_get_repository_info")), "error: " + shared);
  EXPECT_EQ(text_of(commands.invoke("shared_git_get_comprehensive_status")), "error: " + shared);
  EXPECT_EQ(text_of(commands.invoke("shared_git_get_ahead_behind_counts")), "error: " + shared);
  EXPECT_EQ(commands.ok_json("get_current_branch")["error"], "Failed to get current branch");
  EXPECT_EQ(commands.ok_json("get_git_status")["error"], "Failed to get current branch");
  EXPECT_EQ(text_of(commands.invoke("get_git_info")),
            "error: Fehler beim Abrufen des aktuellen Branches: fatal: no branch here");
  // The smart commit asks only when the first push finds no upstream, after its commit.
  std::ofstream(repo.work() / "new.txt") << "new";
  auto smart = commands.ok_json("create_smart_commit", {{"message", "feat: new"}, {"autoStage", true}});
  EXPECT_EQ(smart, (Json{{"success", true},
                         {"data", nullptr},
                         {"error", "Commit successful but couldn't determine branch: fatal: no branch here\n"}}));
  EXPECT_EQ(repo.git_ok({"ls-remote", repo.origin().string(), "refs/heads/feature"}), "");
}

}  // namespace
}  // namespace halvo::git
