// The commands that run git, on repositories and home folders as real users
// have them, answer what git itself says there: no call waits for an editor,
// a pager or a prompt nobody sees; no decision depends on the language git
// speaks; a run git refuses is a failure with git's text, never an empty
// success.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "domains/admin/git/branch/register.h"
#include "domains/admin/git/git_sandbox.h"
#include "domains/admin/git/release/register.h"
#include "domains/admin/git/shared/register.h"
#include "platform/process/process.h"
#include "support/json/value.h"
#include "testkit/command_harness.h"
#include "testkit/temp.h"

namespace halvo::git {
namespace {

using Json = json::Value;
using testing::GitSandbox;
using testing::ScopedCwd;
namespace fs = std::filesystem;

// A home folder of its own whose ~/.gitconfig is `gitconfig` (with an
// identity before it), and no system configuration.
class UserHome {
 public:
  explicit UserHome(const std::string& gitconfig = "") {
    dir.write(".gitconfig", "[user]\n\tname = Una User\n\temail = una@example.invalid\n" + gitconfig);
    fs::create_directories(dir.path() / ".config");
  }
  fs::path path() const { return dir.path(); }

  test::TempDir dir{"halvo-home"};

 private:
  test::ScopedEnv home_{"HOME", dir.str()};
  test::ScopedEnv xdg_{"XDG_CONFIG_HOME", dir.str() + "/.config"};
  test::ScopedEnv global_{"GIT_CONFIG_GLOBAL", std::nullopt};
  test::ScopedEnv system_{"GIT_CONFIG_NOSYSTEM", "1"};
};

// git itself, started as a user would in `cwd`, with the environment the
// test has set up (and `more` on top).
process::Outcome git_itself(const fs::path& cwd, std::vector<std::string> args,
                            std::map<std::string, std::string> more = {}) {
  process::Command c{.program = "git", .args = std::move(args), .cwd = cwd};
  c.env_set = std::move(more);
  c.timeout = std::chrono::seconds(60);
  auto r = process::system_runner().run(c);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text());
  return r ? *r : process::Outcome{};
}

void write(const GitSandbox& repo, const std::string& rel, const std::string& content) {
  std::ofstream(repo.work() / rel, std::ios::binary) << content;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

class GitAsTheUserHasIt : public ::testing::Test {
 protected:
  test::CommandHarness release{halvo::test::process_outside(), {release::register_release_commands}};
  test::CommandHarness shared{halvo::test::process_outside(), {register_git_commands}};
  test::CommandHarness branches{halvo::test::process_outside(), {branch::register_branch_commands}};
};

// Every editor and pager variable names a program that waits for ever; git
// must still answer each call at once with its own word on it, as it does
// for an editor that accepts the text as it is. The time limit only bounds
// a call that would wait.
TEST_F(GitAsTheUserHasIt, NoCallWaitsForAnEditorOrAPager) {
  UserHome home("[tag]\n\tgpgSign = true\n");
  const auto waits = home.dir.write("wait-for-ever", "#!/bin/sh\nexec sleep 3600\n");
  fs::permissions(waits, fs::perms::owner_all);
  std::vector<std::unique_ptr<test::ScopedEnv>> hostile;
  for (const char* name : {"EDITOR", "VISUAL", "GIT_EDITOR", "GIT_SEQUENCE_EDITOR", "PAGER", "GIT_PAGER"})
    hostile.push_back(std::make_unique<test::ScopedEnv>(name, waits.string()));
  test::ScopedEnv bound{"HALVO_GIT_TIMEOUT_SECS", "60"};

  GitSandbox repo;
  repo.commit("one", 10);
  repo.commit("two", 20);
  ScopedCwd cwd(repo.work());
  const std::map<std::string, std::string> accepting = {{"GIT_EDITOR", ":"}, {"GIT_SEQUENCE_EDITOR", ":"}};
  const auto head = trimmed(repo.git_ok({"rev-parse", "HEAD"}));

  // A tag that signing makes annotated, without a message: git refuses it.
  auto tag = release.ok_json("create_tag", {{"tagName", "v9.0.0"}});
  ASSERT_TRUE(tag["success"].get<bool>()) << tag;
  auto refusal = git_itself(repo.work(), {"tag", "--", "v9.0.1"}, accepting);
  ASSERT_EQ(refusal.err, "fatal: no tag message?\n");
  EXPECT_EQ(tag["data"]["success"], false) << tag;
  EXPECT_EQ(tag["data"]["error"], refusal.err) << tag;
  EXPECT_EQ(repo.git_ok({"tag", "-l", "v9.0.*"}), "");

  // A commit without a message: git aborts it.
  auto aborted = git_itself(repo.work(), {"commit", "--allow-empty"}, accepting);
  ASSERT_FALSE(aborted.success());
  EXPECT_EQ(shared.error("shared_git_execute_command", {{"args", {"commit", "--allow-empty"}}}),
            "Git command 'git commit --allow-empty' failed: " + aborted.err);

  // An interactive rebase: the list git proposes, as it is.
  auto rebased = shared.invoke("shared_git_execute_command", {{"args", {"rebase", "-i", "HEAD~1"}}});
  EXPECT_TRUE(rebased.has_value()) << rebased.error();
  EXPECT_EQ(trimmed(repo.git_ok({"rev-parse", "HEAD"})), head);
  EXPECT_FALSE(fs::exists(repo.work() / ".git" / "rebase-merge"));
}

// A German locale made for the test: git speaks German there (Debian's git
// carries its translations), and nothing the commands decide reads its words.
class GermanGit : public GitAsTheUserHasIt {
 protected:
  void SetUp() override {
    if (!process::find_program("localedef")) GTEST_SKIP() << "localedef is not installed: no German locale to make";
    auto made = process::system_runner().run({.program = "localedef",
                                              .args = {"-i", "de_DE", "-f", "UTF-8", (locales / "de_DE.UTF-8").string()},
                                              .timeout = std::chrono::seconds(120)});
    if (!made || !fs::exists(locales / "de_DE.UTF-8"))
      GTEST_SKIP() << "localedef could not make de_DE.UTF-8: " << (made ? made->err : made.error().text());
    env.push_back(std::make_unique<test::ScopedEnv>("LOCPATH", locales.str()));
    env.push_back(std::make_unique<test::ScopedEnv>("LC_ALL", "de_DE.UTF-8"));
    env.push_back(std::make_unique<test::ScopedEnv>("LANGUAGE", std::nullopt));
    test::TempDir empty;
    auto said = git_itself(empty.path(), {"rev-parse", "--git-dir"});
    if (said.err.find("Schwerwiegend") == std::string::npos)
      GTEST_SKIP() << "git does not speak German here: " << said.err;
  }

  test::TempDir locales{"halvo-locales"};
  std::vector<std::unique_ptr<test::ScopedEnv>> env;
};

TEST_F(GermanGit, TheFirstPushOfANewBranchSetsItsUpstream) {
  UserHome home;
  GitSandbox repo;
  repo.commit("one", 10);
  repo.git_ok({"push", "-q", "-u", "origin", "main"});
  repo.git_ok({"checkout", "-q", "-b", "feat-de"});
  ScopedCwd cwd(repo.work());
  test::ScopedEnv folder{"GIT_REPOSITORY_PATH", std::nullopt};

  write(repo, "new.txt", "neu\n");
  auto first = release.ok_json("create_smart_commit", {{"message", "feat: neu"}, {"autoStage", true}});
  EXPECT_EQ(first, Json({{"success", true}, {"data", nullptr}, {"error", nullptr}}));
  EXPECT_EQ(trimmed(git_itself(repo.work(), {"rev-parse", "--abbrev-ref", "feat-de@{upstream}"}).out),
            "origin/feat-de");
  EXPECT_EQ(trimmed(repo.git_ok({"rev-parse", "origin/feat-de"})), trimmed(repo.git_ok({"rev-parse", "HEAD"})));

  // A push refused for another reason (no branch to push from) is not made
  // again, and git's own German text reaches the user.
  repo.git_ok({"checkout", "-q", "--detach"});
  write(repo, "more.txt", "mehr\n");
  auto said = git_itself(repo.work(), {"push"});
  ASSERT_NE(said.err.find("Schwerwiegend"), std::string::npos) << said.err;
  auto detached = release.ok_json("create_smart_commit", {{"message", "fix: mehr"}, {"autoStage", true}});
  EXPECT_EQ(detached["success"], true);
  const auto first_line = said.err.substr(0, said.err.find('\n') + 1);
  EXPECT_TRUE(detached["error"].get<std::string>().starts_with("Commit successful but push failed: " + first_line))
      << detached;
}

TEST_F(GermanGit, ReleaseFiguresCountWhatGitCounts) {
  UserHome home;
  GitSandbox repo;
  write(repo, "a.txt", "1\n2\n3\n");
  repo.git_ok({"add", "-A"});
  repo.git_ok({"commit", "-q", "-m", "first"});
  write(repo, "a.txt", "1\n9\n3\n4\n");
  write(repo, "b.bin", std::string("\0\x01\x02", 3));
  repo.git_ok({"add", "-A"});
  repo.git_ok({"commit", "-q", "-m", "second"});
  ScopedCwd cwd(repo.work());
  std::uint64_t files = 0, added = 0, deleted = 0;
  for (const auto& line : lines_of(git_itself(repo.work(), {"log", "--numstat", "--format="}).out)) {
    auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    ++files;
    if (line[0] != '-') added += std::stoull(line.substr(0, tab));
    if (line[tab + 1] != '-') deleted += std::stoull(line.substr(tab + 1));
  }
  auto stats = release.ok_json("get_release_stats", {{"fromVersion", nullptr}});
  ASSERT_EQ(stats["success"], true) << stats;
  EXPECT_EQ(stats["data"]["total_commits"], 2);
  EXPECT_EQ(stats["data"]["files_changed"], files);
  EXPECT_EQ(stats["data"]["lines_added"], added);
  EXPECT_EQ(stats["data"]["lines_deleted"], deleted);
  EXPECT_EQ(files, 3u);
}

// Repositories git refuses to read: the history commands fail with what git
// says there, each in its answer's error; where git's answer is that there
// is nothing, they answer an empty history.
TEST_F(GitAsTheUserHasIt, ARefusedHistoryIsAFailureWithGitsText) {
  struct Shape {
    std::string name;
    // Makes the shape around a repository with two commits; false: it cannot be made here.
    std::function<bool(GitSandbox&, UserHome&)> make;
    // Where the commands run, below the repository's top folder.
    std::string folder = "";
  };
  const std::vector<Shape> shapes = {
      {"owned by another user",
       [](GitSandbox& repo, UserHome&) {
         if (::geteuid() != 0) return false;
         auto owned = process::system_runner().run(
             {.program = "chown", .args = {"-R", "12345:12345", repo.work().string()}});
         return owned && owned->success();
       }},
      {"unreadable ~/.gitconfig",
       [](GitSandbox&, UserHome& home) {
         // A folder where the file should be: no file permission lets even root read it.
         fs::remove(home.path() / ".gitconfig");
         fs::create_directories(home.path() / ".gitconfig");
         return true;
       }},
      {"a repository configuration git cannot read",
       [](GitSandbox& repo, UserHome&) {
         std::ofstream(repo.work() / ".git/config", std::ios::app) << "[[[not a section\n";
         return true;
       }},
      {"a sub-folder whose .git file names no repository",
       [](GitSandbox& repo, UserHome&) {
         fs::create_directories(repo.work() / "sub");
         write(repo, "sub/.git", "gitdir: /nonexistent/halvo-nowhere\n");
         return true;
       },
       "sub"},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    UserHome home;
    GitSandbox repo;
    repo.commit("feat: one", 10);
    repo.commit("fix: two", 20);
    if (!shape.make(repo, home)) {
      std::cout << "[ SKIPPED  ] " << shape.name << ": needs root to give the repository another owner\n";
      continue;
    }
    const fs::path folder = repo.work() / shape.folder;
    ScopedCwd cwd(folder);
    auto said = git_itself(folder, {"log"});
    ASSERT_FALSE(said.success());
    ASSERT_NE(said.err.find("fatal: "), std::string::npos) << said.err;
    for (const auto& [command, args] : std::vector<std::pair<std::string, Json>>{
             {"get_commit_history", Json::object()},
             {"generate_changelog", Json::object()},
             {"get_release_stats", {{"fromVersion", nullptr}}}}) {
      SCOPED_TRACE(command);
      auto answer = release.ok_json(command, args);
      EXPECT_EQ(answer, Json({{"success", false}, {"data", nullptr}, {"error", said.err}}));
    }
    // The changed files of the commit screen fail with what git says of the
    // repository (where it refuses one another user owns, `git diff` alone
    // would not even take it for one and answer its usage).
    auto top = git_itself(folder, {"rev-parse", "--show-toplevel"});
    ASSERT_FALSE(top.success());
    ASSERT_NE(top.err.find("fatal: "), std::string::npos) << top.err;
    EXPECT_EQ(release.error("get_changed_files_for_diff"), top.err);
    EXPECT_EQ(release.error("get_auto_selected_files"), top.err);
  }

  // A repository without commits: git's answer is that there is none yet.
  UserHome home;
  GitSandbox empty;
  ScopedCwd cwd(empty.work());
  ASSERT_FALSE(git_itself(empty.work(), {"log"}).success());
  EXPECT_EQ(release.ok_json("get_commit_history"), Json({{"success", true}, {"data", Json::array()}, {"error", nullptr}}));
  auto stats = release.ok_json("get_release_stats", {{"fromVersion", nullptr}});
  EXPECT_EQ(stats["success"], true) << stats;
  EXPECT_EQ(stats["data"]["total_commits"], 0);
  auto changelog = release.ok_json("generate_changelog");
  EXPECT_EQ(changelog["success"], true) << changelog;
  EXPECT_EQ(release.ok("get_changed_files_for_diff"), "[]");
}


// A project folder with no repository of its own inside a repository that
// git is told not to look into (GIT_CEILING_DIRECTORIES): every command that
// needs a repository answers what git says there, and nothing of the outer
// repository is staged, committed or pushed.
TEST_F(GitAsTheUserHasIt, ARepositoryGitDoesNotSeeIsNeverUsed) {
  UserHome home;
  GitSandbox top;
  top.commit("first", 10);
  top.git_ok({"push", "-q", "origin", "main"});
  fs::create_directories(top.work() / "proj");
  write(top, "proj/app.txt", "app\n");
  write(top, "other-secret.txt", "secret\n");
  const auto head = top.git_ok({"rev-parse", "HEAD"});
  const auto listing = top.git_ok({"status", "--porcelain"});
  const fs::path proj = top.work() / "proj";
  test::ScopedEnv ceiling{"GIT_CEILING_DIRECTORIES", top.work().string()};
  ScopedCwd cwd(proj);
  auto said = git_itself(proj, {"rev-parse", "--show-toplevel"});
  ASSERT_FALSE(said.success());
  ASSERT_NE(said.err.find("not a git repository"), std::string::npos) << said.err;

  EXPECT_EQ(release.ok_json("create_smart_commit", {{"message", "feat: proj only"}, {"autoStage", true}}),
            Json({{"success", false}, {"data", nullptr}, {"error", "Not a git repository: " + said.err}}));
  auto status = release.ok_json("get_git_status");
  EXPECT_EQ(status["success"], false) << status;
  EXPECT_EQ(status["error"], said.err) << status;
  EXPECT_EQ(release.error("get_changed_files_for_diff"), said.err);
  EXPECT_EQ(release.error("get_auto_selected_files"), said.err);
  // git's answer is that there is no repository here: no history to read.
  EXPECT_EQ(release.ok_json("get_commit_history"), Json({{"success", true}, {"data", Json::array()}, {"error", nullptr}}));

  // The outer repository and its origin are as they were.
  EXPECT_EQ(top.git_ok({"rev-parse", "HEAD"}), head);
  EXPECT_EQ(top.git_ok({"status", "--porcelain"}), listing);
  EXPECT_EQ(top.git_ok({"ls-remote", top.origin().string(), "refs/heads/main"}).substr(0, 40), trimmed(head));
}

// A refusal says why in git's words: what it wrote where it wrote it, the
// reason of a run that failed without a word, a porcelain command's text
// rather than that of a check made before it.
TEST_F(GitAsTheUserHasIt, EveryRefusalSaysWhy) {
  UserHome home;
  GitSandbox repo;
  repo.commit("first", 10);
  repo.git_ok({"push", "-q", "-u", "origin", "main"});
  repo.git_ok({"branch", "side"});
  ScopedCwd cwd(repo.work());

  // Nothing to commit: git says so on standard output.
  for (bool stage : {false, true}) {
    SCOPED_TRACE(stage ? "autoStage" : "no autoStage");
    auto nothing = git_itself(repo.work(), {"commit", "-m", "nothing"});
    ASSERT_FALSE(nothing.success());
    ASSERT_NE(nothing.out.find("nothing to commit"), std::string::npos) << nothing.out;
    EXPECT_EQ(release.ok_json("create_smart_commit", {{"message", "nothing"}, {"autoStage", stage}}),
              Json({{"success", false}, {"data", nullptr}, {"error", "Failed to create commit: " + nothing.out}}));
  }

  // A branch that does not exist, deleted with and without force: git's own words.
  auto missing = git_itself(repo.work(), {"branch", "-d", "un"});
  ASSERT_FALSE(missing.success());
  ASSERT_EQ(missing.err, "error: branch 'un' not found.\n");
  for (bool force : {false, true})
    EXPECT_EQ(branches.error("delete_branch", {{"branchName", "un"}, {"force", force}, {"deleteRemote", false}}),
              "Git-Befehl fehlgeschlagen: " + trimmed(missing.err))
        << (force ? "force" : "no force");

  // Merging a branch that does not exist: git's own words, not a plumbing command's.
  auto unmergeable = git_itself(repo.work(), {"merge", "un"});
  ASSERT_FALSE(unmergeable.success());
  EXPECT_EQ(branches.error("merge_branch", {{"branchName", "un"}}),
            "Git-Befehl fehlgeschlagen: " + trimmed(unmergeable.err));

  // Switching to a branch that is neither local nor origin's: git switch's own words.
  auto unknown = git_itself(repo.work(), {"switch", "un"});
  ASSERT_FALSE(unknown.success());
  EXPECT_EQ(branches.error("switch_branch", {{"targetBranch", "un"}, {"stashChanges", false}}),
            "Git-Befehl fehlgeschlagen: " + trimmed(unknown.err));
  EXPECT_EQ(trimmed(repo.git_ok({"branch", "--show-current"})), "main");

  // An index.lock left behind: git stash gives up without a word; the answer
  // still names the lock, and nothing was stashed or switched.
  write(repo, "file.txt", "changed\n");
  write(repo, ".git/index.lock", "");
  auto stashed = git_itself(repo.work(), {"stash", "push"});
  ASSERT_FALSE(stashed.success());
  ASSERT_EQ(stashed.err + stashed.out, "") << "git stash has found its words";
  const auto refused = branches.error("switch_branch", {{"targetBranch", "side"}, {"stashChanges", true}});
  EXPECT_TRUE(refused.starts_with("Git-Befehl fehlgeschlagen: fatal: Unable to create ")) << refused;
  EXPECT_NE(refused.find("index.lock': File exists."), std::string::npos) << refused;
  EXPECT_EQ(trimmed(repo.git_ok({"branch", "--show-current"})), "main");
  EXPECT_EQ(repo.git_ok({"stash", "list"}), "");
}

}  // namespace
}  // namespace halvo::git
