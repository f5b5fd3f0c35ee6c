// The release git service and the release screen's git commands on real
// repositories: status against a bare origin, history, commit, tag, push.
#include <fstream>

#include <gtest/gtest.h>

#include "domains/admin/git/release/services/git_service.h"
#include "domains/admin/git/shared/git_runner.h"
#include "testkit/outside.h"
#include "release_fixture.h"
#include "domains/admin/git/git_for_tests.h"

namespace halvo::release {
namespace {

using git::testing::GitSandbox;
using git::testing::ScopedCwd;
using testing::Json;
namespace fs = std::filesystem;

// Each test gets its own sandbox repository with a bare origin, and the current directory sits in
// its work folder. The commands are given no path, so that directory decides which repository they
// act on.
class ReleaseGit : public ::testing::Test, public testing::ReleaseCommands {
 protected:
  ReleaseGit() {
    // The commands under test run git themselves, and git refuses to commit without an identity
    // where it cannot work one out. Commits made through repo.commit still show "Ada Tester" as
    // their author.
    repo.git_ok({"config", "user.name", "Rel Tester"});
    repo.git_ok({"config", "user.email", "rel@example.invalid"});
  }
  // Expects the outer envelope to report success and hands back its "data". For create_commit,
  // create_tag and push_to_remote that data carries a second "success" for the git operation
  // itself, which the tests check separately.
  Json data(std::string_view name, Json args = Json::object()) {
    auto e = commands.ok_json(name, std::move(args));
    EXPECT_TRUE(e["success"].get<bool>()) << name << ": " << e;
    return e["data"];
  }
  std::string head() { return trimmed(repo.git_ok({"rev-parse", "HEAD"})); }
  static std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }

  // The order of these two matters: cwd needs the work folder to exist, and being declared last it
  // is destroyed first, before the sandbox goes.
  GitSandbox repo;
  ScopedCwd cwd{repo.work()};
};

TEST_F(ReleaseGit, StatusAgainstTheOrigin) {
  repo.commit("first", 10);
  repo.git_ok({"push", "-q", "origin", "main"});
  // A second clone pushes one commit more; after a fetch the work repository is one behind.
  test::TempDir other;
  repo.git_ok({"clone", "-q", repo.origin().string(), (other.path() / "c").string()}, other.path());
  other.write("c/more.txt", "x");
  repo.git_ok({"add", "more.txt"}, other.path() / "c");
  repo.git_ok({"commit", "-q", "-m", "more"}, other.path() / "c");
  repo.git_ok({"push", "-q", "origin", "main"}, other.path() / "c");
  // The fetch moves only origin/main. Local main stays at "first", so it is one behind, and the
  // local commit that follows makes the two histories diverge, one commit each way.
  repo.git_ok({"fetch", "-q", "origin"});

  repo.commit("fix: local change", 20);  // and one ahead
  // git does not report empty folders, so "sub" adds nothing to the untracked list. It serves as
  // the place the status is asked from.
  fs::create_directories(repo.work() / "sub");
  { std::ofstream(repo.work() / "a b.rs") << "x"; }
  { std::ofstream(repo.work() / "file.txt") << "changed"; }
  // Asked from below the root, the paths must still be relative to the root: "file.txt", not
  // "../file.txt".
  ScopedCwd below(repo.work() / "sub");
  auto status = data("get_git_status");
  EXPECT_EQ(status["current_branch"], "main");
  EXPECT_FALSE(status["is_clean"].get<bool>());
  EXPECT_EQ(status["behind_count"], 1);
  EXPECT_EQ(status["ahead_count"], 1);
  // Named as the changed-file listings name it, not in git's quoted text form.
  EXPECT_EQ(status["untracked_files"], Json::array({"a b.rs"}));
  // The entry keeps git's two status columns: a blank for the unchanged index, then M for the work
  // tree. The leading space is therefore part of the value.
  EXPECT_EQ(status["uncommitted_changes"], Json::array({" M file.txt"}));
  // The last commit has no body: read from its one line, with its files.
  EXPECT_EQ(status["last_commit"]["message"], "fix: local change");
  EXPECT_EQ(status["last_commit"]["author"], "Ada Tester");
  EXPECT_EQ(status["last_commit"]["date"], "2024-01-01");
  EXPECT_EQ(status["last_commit"]["hash"], head());
  EXPECT_EQ(status["last_commit"]["files_changed"], Json::array({"file.txt"}));
  // Compared as raw text because a parsed comparison would not notice a change in the order of the
  // keys.
  EXPECT_TRUE(commands.ok("get_git_status")
                  .starts_with(R"({"success":true,"data":{"current_branch":"main","is_clean":false,)"));
}

TEST_F(ReleaseGit, StatusWithoutCommitsRemoteOrBranch) {
  auto empty = data("get_git_status");
  EXPECT_TRUE(empty["is_clean"].get<bool>());
  // Before the first commit HEAD resolves to nothing, and the status must answer null here instead
  // of failing as a whole.
  EXPECT_TRUE(empty["last_commit"].is_null());
  EXPECT_EQ(empty["ahead_count"], 0);
  repo.commit("one", 1);
  repo.commit("two\n\nwith a body", 2);
  // A detached HEAD has neither a branch name nor an upstream. The status still succeeds, with an
  // empty name and zero counts, and reads the last commit from HEAD.
  repo.git_ok({"checkout", "-q", "--detach"});
  auto detached = data("get_git_status");
  EXPECT_EQ(detached["current_branch"], "");
  EXPECT_EQ(detached["behind_count"], 0);
  EXPECT_EQ(detached["last_commit"]["message"], "two");
  EXPECT_EQ(data("get_current_branch"), "");

  test::TempDir outside;
  ScopedCwd away(outside.path());
  auto e = commands.ok_json("get_git_status");
  EXPECT_FALSE(e["success"].get<bool>());
  // git's own words for a folder in which it finds no repository.
  auto said = repo.git({"rev-parse", "--show-toplevel"}, outside.path());
  // Guards the comparison below: if the temporary folder lay inside some repository, git would
  // succeed and there would be no error text to compare with.
  ASSERT_FALSE(said.success());
  EXPECT_EQ(e["error"], said.err);
  // Outside a repository the commands differ. This one and the history succeed with false and an
  // empty list, while the status and the current branch answer a failure.
  EXPECT_EQ(data("release_is_git_repository"), false);
  EXPECT_EQ(data("get_commit_history"), Json::array());
  EXPECT_EQ(commands.ok_json("get_current_branch")["error"], "Failed to get current branch");
  EXPECT_FALSE(git_dir_present(test::outside(), (outside.path() / "missing").string()));
}

TEST_F(ReleaseGit, CommitHistory) {
  // The second argument is a time offset in seconds: 86400 gives the date 2024-01-02 checked
  // below, and twice that gives 2024-01-03.
  repo.commit("feat: a|b", 86400);
  repo.commit("second", 2 * 86400);
  auto all = data("get_commit_history", {{"limit", nullptr}});
  ASSERT_EQ(all.size(), 2u);
  // The history comes newest first. It leaves files_changed empty, unlike the status, which lists
  // the files of its last commit.
  EXPECT_EQ(all[0], Json({{"hash", head()}, {"message", "second"}, {"author", "Ada Tester"}, {"date", "2024-01-03"},
                          {"files_changed", Json::array()}}));
  // A "|" in the subject stays in it.
  EXPECT_EQ(all[1]["message"], "feat: a|b");
  EXPECT_EQ(all[1]["author"], "Ada Tester");
  EXPECT_EQ(all[1]["date"], "2024-01-02");
  EXPECT_EQ(data("get_commit_history", {{"limit", 1}}).size(), 1u);
  // Zero is a real limit that yields no commits. Only null, as above, leaves the list uncut here.
  EXPECT_EQ(data("get_commit_history", {{"limit", 0}}).size(), 0u);
  // The cutoff lets the commit dated 2024-01-03 through and drops the one dated 2024-01-02.
  EXPECT_EQ(data("get_commit_history", {{"since", "2024-01-03 00:00:00 +0000"}}).size(), 1u);
  // Read as a date (no commit is that new), never as an option.
  EXPECT_EQ(data("get_commit_history", {{"since", "--all"}}).size(), 0u);
  // A negative limit is refused while the arguments are read, so the caller gets a command error
  // and no success/data envelope.
  EXPECT_EQ(commands.error("get_commit_history", {{"limit", -1}}),
            "invalid args `limit` for command `get_commit_history`: invalid value: integer `-1`, expected u64");
}

// Subjects and author names holding "|" (and the other characters a real
// history has) come back as git's log shows them, field by field, also as
// the status's last commit.
TEST_F(ReleaseGit, HistoryFieldsAreGitsWhateverTheyHold) {
  struct Case {
    const char* subject;
    const char* author;
  };
  const std::vector<Case> cases = {
      {"docs: use 'tool -h | tool'", "Ada Tester"},
      {"|leading bar", "Bea | Two"},
      {"trailing bar|", "Cy"},
      {"fix: a || b ||| c", "Dee|"},
      {"feat: tab\there and \"quotes\"", "Eve"},
      {"no bar at all", "|"},
  };
  // Each commit is dated a day after the one before, so the dates differ and a date attached to
  // the wrong commit would show.
  long day = 1;
  for (const auto& c : cases) {
    // Appending a line gives every commit a change to hold, since git refuses an empty commit.
    std::ofstream(repo.work() / "f.txt", std::ios::app) << c.subject << "\n";
    repo.git_ok({"add", "f.txt"});
    repo.git_ok({"commit", "-q", "--author", std::string(c.author) + " <a@example.invalid>", "-m", c.subject}, {},
                GitSandbox::date(day++ * 86400));
  }
  auto history = data("get_commit_history", {{"limit", nullptr}});
  // The expected values come from git, one field per call and one commit per line. No separator is
  // involved, so a "|" inside a field cannot shift the expectation.
  const auto hashes = testing::git_lines(repo, {"log", "--format=%H"});
  const auto subjects = testing::git_lines(repo, {"log", "--format=%s"});
  const auto authors = testing::git_lines(repo, {"log", "--format=%an"});
  const auto dates = testing::git_lines(repo, {"log", "--format=%ad", "--date=short"});
  // Fatal on a mismatch, because the loop below indexes all the lists by the same position.
  ASSERT_EQ(history.size(), cases.size());
  ASSERT_EQ(subjects.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(subjects[i]);
    EXPECT_EQ(history[i]["hash"], hashes[i]);
    EXPECT_EQ(history[i]["message"], subjects[i]);
    EXPECT_EQ(history[i]["author"], authors[i]);
    EXPECT_EQ(history[i]["date"], dates[i]);
  }
  // The newest commit is the last case, "no bar at all" by the author "|", and it stands at index
  // 0 of git's lists.
  auto last = data("get_git_status")["last_commit"];
  EXPECT_EQ(last["message"], subjects[0]);
  EXPECT_EQ(last["author"], authors[0]);
  EXPECT_EQ(last["date"], dates[0]);
  EXPECT_EQ(last["files_changed"], Json::array({"f.txt"}));
}

TEST_F(ReleaseGit, FixedAnswers) {
  EXPECT_EQ(commands.ok("get_ahead_behind_counts"), R"({"success":true,"data":[0,0],"error":null})");
  EXPECT_EQ(commands.ok("get_last_commit"),
            R"({"success":true,"data":{"hash":"abc123","message":"Initial commit","author":"Developer",)"
            R"("date":"2024-01-01","files_changed":[]},"error":null})");
  EXPECT_EQ(commands.ok("get_git_diff"), R"({"success":true,"data":"diff --git a/file.txt b/file.txt","error":null})");
  EXPECT_EQ(commands.ok("extract_commit_hash"), R"({"success":true,"data":"abc123","error":null})");
}

// Fills in a whole config. Fields are required when the arguments are read: the last check of
// CreateCommit passes only "model" and is refused for the missing "input_language".
Json commit_config() {
  return {{"model", "m"}, {"input_language", "de"}, {"output_language", "en"}, {"commit_style", "conventional"},
          {"max_length", 72}, {"include_emojis", false}, {"auto_stage", true}, {"confirm_before_push", false},
          {"auto_detect_scope", true}, {"auto_detect_commit_type", true}};
}

TEST_F(ReleaseGit, CreateCommit) {
  repo.commit("base", 1);
  { std::ofstream(repo.work() / "new file.txt") << "x"; }
  const std::string message = "feat: \"quoted\"\n\nbody";
  // With an empty file list and auto_stage on, even the untracked "new file.txt" is staged and
  // ends up in the commit.
  auto r = data("create_commit", {{"message", message}, {"files", Json::array()}, {"config", commit_config()}});
  EXPECT_TRUE(r["success"].get<bool>()) << r;
  EXPECT_TRUE(r["error"].is_null());
  // This command is text for display: the quotes inside the message are not escaped in it. The
  // message git stored, checked next, is nevertheless exact.
  EXPECT_EQ(r["command"], "git commit -m \"" + message + "\"");
  EXPECT_EQ(trimmed(repo.git_ok({"log", "-1", "--format=%B"})), message);
  EXPECT_EQ(trimmed(repo.git_ok({"show", "--name-only", "--format="})), "new file.txt");

  // Nothing to commit: the command answers, the operation failed.
  auto nothing = data("create_commit", {{"message", "x"}, {"files", Json::array()}, {"config", commit_config()}});
  EXPECT_FALSE(nothing["success"].get<bool>());
  EXPECT_TRUE(nothing["error"].is_string());
  // git reports "nothing to commit" on standard output, so the explanation is found in "output".
  EXPECT_FALSE(nothing["output"].get<std::string>().empty());

  auto missing = commands.ok_json("create_commit",
                                  {{"message", "x"}, {"files", {"--all", "nope.txt"}}, {"config", commit_config()}});
  // A failure to stage ends the command before any commit and shows in the outer envelope, unlike
  // the refused commit above, which shows only in the inner result.
  EXPECT_FALSE(missing["success"].get<bool>());
  EXPECT_TRUE(missing["error"].get<std::string>().starts_with("Failed to add files to staging: ")) << missing;
  EXPECT_TRUE(
      commands.error("create_commit", {{"message", "x"}, {"files", Json::array()}, {"config", {{"model", "m"}}}})
          .starts_with("invalid args `config` for command `create_commit`: missing field `input_language`"));
}

TEST_F(ReleaseGit, CreateTagAndPush) {
  repo.commit("base", 1);
  auto tag = data("create_tag", {{"tagName", "v1.0.0"}, {"message", "Release 1.0.0"}, {"commitHash", nullptr}});
  EXPECT_TRUE(tag["success"].get<bool>()) << tag;
  // The displayed command is a short form that leaves out the message.
  EXPECT_EQ(tag["command"], "git tag v1.0.0");
  EXPECT_TRUE(repo.local_has_tag("v1.0.0"));
  auto again = data("create_tag", {{"tagName", "v1.0.0"}});
  EXPECT_FALSE(again["success"].get<bool>());
  EXPECT_TRUE(again["error"].get<std::string>().find("already exists") != std::string::npos) << again;

  // A name that would read as an option answers the failure; no tag is made.
  auto dash = data("create_tag", {{"tagName", "-x"}});
  EXPECT_FALSE(dash["success"].get<bool>());
  EXPECT_EQ(dash["error"], "Invalid tag name: -x");
  // Listing all tags shows that neither the repeated attempt nor the refused name left anything
  // behind.
  EXPECT_EQ(trimmed(repo.git_ok({"tag", "-l"})), "v1.0.0");
  EXPECT_FALSE(data("create_tag", {{"tagName", "v2"}, {"commitHash", "--delete"}})["success"].get<bool>());

  auto lightweight = data("create_tag", {{"tagName", "light"}, {"commitHash", head()}});
  EXPECT_TRUE(lightweight["success"].get<bool>()) << lightweight;

  auto pushed = data("push_to_remote", {{"branch", "main"}, {"tags", true}});
  EXPECT_TRUE(pushed["success"].get<bool>()) << pushed;
  EXPECT_TRUE(pushed["error"].is_null());
  EXPECT_EQ(pushed["command"], "git push");
  EXPECT_TRUE(repo.origin_has_tag("v1.0.0"));
  auto refused = data("push_to_remote", {{"branch", "--force"}, {"tags", false}});
  EXPECT_FALSE(refused["success"].get<bool>());
  EXPECT_EQ(refused["error"], "Invalid branch name: --force");
  // This name is well formed, so it passes the check on option-like names; the push fails because
  // no such branch exists.
  EXPECT_FALSE(data("push_to_remote", {{"branch", "no-such-branch"}, {"tags", false}})["success"].get<bool>());
}

TEST(ReleaseGitOperations, HashesAndProjectFolder) {
  const std::string hash(40, 'a');
  // A match is a whole line of exactly 40 hex digits. "short" and the 39-character line are passed
  // over, and the carriage return at the end of the third line is ignored.
  EXPECT_EQ(find_full_commit_hash("short\n" + std::string(39, 'b') + "\n" + hash + "\r\nmore"), hash);
  EXPECT_EQ(find_full_commit_hash(hash + " \n"), std::nullopt);
  EXPECT_EQ(find_full_commit_hash(std::string(40, 'F')), std::string(40, 'F'));
  EXPECT_EQ(find_full_commit_hash("[main " + hash + "] x"), std::nullopt);

  testing::ProjectDir project;  // current directory: .../src-vessa
  // From the back-end folder the project folder is its parent. The last check shows the step up is
  // not taken from a folder further down, which is returned as it is.
  EXPECT_EQ(*project_folder(), fs::canonical(project.root()));
  auto outcome = git::run_git_outcome(test::real_git(project_folder()->string()), {"rev-parse", "--git-dir"});
  ASSERT_THAT(outcome, IsOk());
  EXPECT_FALSE(outcome->success()) << "a failing git is an outcome, not an error";
  EXPECT_EQ(get_head_commit_hash(test::outside()), std::nullopt);
  fs::create_directories(project.backend() / "deeper");
  ScopedCwd below(project.backend() / "deeper");
  EXPECT_EQ(*project_folder(), fs::canonical(project.backend() / "deeper"));
}

TEST(ReleaseGitOperations, SharedRunnerChecksAndAnswersTheOutcome) {
  auto config = test::real_git();
  // The argument check comes before git is started, so the result is an error and not an outcome.
  auto refused = git::run_git_outcome(config, {"-c", "core.pager=sh", "log"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "option not allowed: -c");
  // In a dry run the answer is the command line itself, its arguments joined by spaces, and it
  // counts as a success.
  config.dry_run = true;
  auto dry = git::run_git_outcome(config, {"tag", "--", "v1"});
  ASSERT_THAT(dry, IsOk());
  EXPECT_EQ(dry->out, "[DRY RUN] git tag -- v1");
  test::TempDir outside;
  auto failed = git::run_git_outcome(test::real_git(outside.str()), {"status"});
  ASSERT_THAT(failed, IsOk()) << "a git that fails still answers";
  EXPECT_FALSE(failed->success());
  EXPECT_FALSE(err_text(*failed).empty());
  // A folder that does not exist keeps git from running at all. That is an error, whereas a git
  // that ran and failed, as above, is an outcome.
  EXPECT_FALSE(git::run_git_outcome(test::real_git(outside.str() + "/missing"), {"status"}));
}

// 1740781800 seconds after the epoch is 22:30 UTC on 2025-02-28; a date taken from local time east
// of UTC could already be a day later.
TEST(ReleaseGitOperations, TodayInUtc) {
  // 2025-03-01 00:30 in UTC+2 is still 2025-02-28 in UTC.
  time::TestClock clock(time::Instant{} + std::chrono::seconds(1740781800));
  EXPECT_EQ(today_string(clock), "2025-02-28");
}

}  // namespace
}  // namespace halvo::release
