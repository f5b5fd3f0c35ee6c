// The branch operations and the repository layer on real repositories: a
// working repository with a local bare origin, driven from its folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <git2.h>

#include <fstream>
#include <functional>
#include <map>

#include "domains/admin/git/branch/register.h"
#include "domains/admin/git/branch/core/branch_operations.h"
#include "domains/admin/git/branch/core/ssh_agent_credentials.h"
#include "domains/admin/git/git_sandbox.h"
#include "domains/admin/git/shared/git_runner.h"
#include "platform/env/env.h"
#include "support/json/value.h"
#include "support/text/text.h"
#include "testkit/command_harness.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"

namespace halvo::branch {
namespace {

using git::testing::GitSandbox;
using git::testing::ScopedCwd;
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The branch layer as the room has it: the real runner and settings.
const git::SharedGitConfig here = git::git_config(test::process_outside());

// Turns a success into text too, so that comparing it with an expected error fails and shows the
// message that came back instead.
std::string error_of(const Answer& a) { return a ? "success: " + a->message : a.error().text(); }

// Each test starts on main with one pushed commit and a clean tree. The process's working
// directory is the repository, which is how the branch functions find it, so a test that enters
// another folder has to do so through a nested ScopedCwd.
class BranchRepo : public ::testing::Test {
 protected:
  BranchRepo() : cwd(repo.work()) {
    repo.git_ok({"config", "user.name", "Ada Tester"});
    repo.git_ok({"config", "user.email", "ada@example.invalid"});
    write("README.md", "hello\n");
    repo.git_ok({"add", "README.md"});
    repo.git_ok({"commit", "-q", "-m", "initial"});
    // The -u makes origin/main the upstream of main, and the ahead and behind counts are measured
    // against it.
    repo.git_ok({"push", "-q", "-u", "origin", "main"});
  }
  void write(const std::string& rel, const std::string& content) const {
    auto path = repo.work() / rel;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << content;
  }
  void commit_file(const std::string& rel, const std::string& content, const std::string& message) {
    write(rel, content);
    repo.git_ok({"add", rel});
    repo.git_ok({"commit", "-q", "-m", message});
  }
  // The name of the current branch, not a hash. It fails on a detached HEAD, so tests call it only
  // while a branch is checked out.
  std::string head() const { return std::string(text::trim(repo.git_ok({"symbolic-ref", "--short", "HEAD"}))); }
  std::string rev(const std::string& what) const { return std::string(text::trim(repo.git_ok({"rev-parse", what}))); }
  bool has_branch(const std::string& name) const {
    // Asks for the full ref name, so a tag or a remote-tracking branch of the same name does not
    // count as the local branch.
    return repo.git({"rev-parse", "--verify", "-q", "refs/heads/" + name}).success();
  }
  std::string porcelain() const { return repo.git_ok({"status", "--porcelain"}); }

  // The repository is declared before `cwd`, which is built from its path and torn down before it.
  GitSandbox repo;
  ScopedCwd cwd;
  clipboard::RecordingClipboard clipboard;
};

TEST_F(BranchRepo, StatusListsChangesWithTheirCodes) {
  // These three commits are never pushed, which is where the expected count of 3 ahead and 0
  // behind comes from.
  commit_file("a", "a\n", "add a");
  commit_file("gone", "g\n", "add gone");
  commit_file("changed", "1\n", "add changed");
  // Staged as a rename by git itself. The status lists it under the old path, so "a" is expected
  // below and "b" is not.
  repo.git_ok({"mv", "a", "b"});
  write("new-staged", "n\n");
  repo.git_ok({"add", "new-staged"});
  write("changed", "2\n");
  // Deleted only in the working tree, with nothing staged, so git reports it as " D".
  fs::remove(repo.work() / "gone");
  write("dir/one", "1");
  write("dir/two", "2");
  write(".gitignore", "*.log\n");
  write("skip.log", "x");

  auto status = read_branch_status(here);
  ASSERT_THAT(status, IsOk()) << status.error().text();
  EXPECT_EQ(status->current_branch, "main");
  EXPECT_EQ(status->local_branches, std::vector<std::string>{"main"});
  EXPECT_TRUE(status->has_uncommitted_changes);
  EXPECT_EQ(status->ahead_behind, (AheadBehind{3, 0}));
  std::map<std::string, std::string> seen;
  for (const auto& f : status->uncommitted_files) seen[f.path] = json::to_text(f.status);
  // The files in the new folder are listed one by one and not as "dir/", and skip.log is missing
  // because .gitignore covers it.
  const std::map<std::string, std::string> expected{
      {"a", "\"Renamed\""},         {"new-staged", "\"Added\""},   {"changed", "\"Modified\""},
      {"gone", "\"Deleted\""},      {"dir/one", "\"Untracked\""},  {"dir/two", "\"Untracked\""},
      {".gitignore", "\"Untracked\""}};
  EXPECT_EQ(seen, expected);
}

// A tree whose only change is a file whose name is not UTF-8 is a changed
// tree: the file is listed under git's quoted form.
TEST_F(BranchRepo, StatusListsANameThatIsNotUtf8) {
  commit_file("caf\xE9.txt", "1\n", "add a Latin-1 name");
  write("caf\xE9.txt", "2\n");
  write("new\xFF", "n\n");
  // Git quotes such bytes in octal: 0xE9 is 233, written \351, and 0xFF is 255, written \377. The
  // raw bytes could not go into JSON, which has to be valid UTF-8.
  EXPECT_EQ(porcelain(), " M \"caf\\351.txt\"\n?? \"new\\377\"\n");
  auto status = read_branch_status(here);
  ASSERT_THAT(status, IsOk()) << status.error().text();
  EXPECT_TRUE(status->has_uncommitted_changes);
  std::map<std::string, std::string> seen;
  for (const auto& f : status->uncommitted_files) seen[f.path] = json::to_text(f.status);
  const std::map<std::string, std::string> expected{{"\"caf\\351.txt\"", "\"Modified\""},
                                                    {"\"new\\377\"", "\"Untracked\""}};
  EXPECT_EQ(seen, expected);
}

TEST_F(BranchRepo, StatusCountsAheadAndBehindAndWorksFromASubfolder) {
  commit_file("x", "1", "remote one");
  repo.git_ok({"push", "-q", "origin", "main"});
  // Drops the pushed commit from main while origin/main keeps it: 1 behind. The two local commits
  // that follow make it 2 ahead.
  repo.git_ok({"reset", "-q", "--hard", "HEAD~1"});
  commit_file("y", "1", "local one");
  commit_file("z", "1", "local two");
  // Git does not track empty folders, so the new ones leave the tree unchanged and only the
  // starting folder differs.
  fs::create_directories(repo.work() / "sub/deeper");
  ScopedCwd inside(repo.work() / "sub/deeper");
  auto status = read_branch_status(here);
  ASSERT_THAT(status, IsOk());
  EXPECT_EQ(status->ahead_behind, (AheadBehind{2, 1}));
  EXPECT_FALSE(status->has_uncommitted_changes);
  EXPECT_EQ(json::to_value(*status)["uncommitted_files"], json::Value::array());
}

TEST_F(BranchRepo, StatusFailuresOutsideARepositoryAndOnADetachedHead) {
  {
    // The inner block ends the stay in the foreign folder; the detached HEAD case after it needs
    // the repository as the working directory again.
    test::TempDir elsewhere{"halvo-norepo"};
    ScopedCwd outside(elsewhere.path());
    auto status = read_branch_status(here);
    ASSERT_FALSE(status);
    EXPECT_TRUE(status.error().text().starts_with("IO-Fehler: ")) << status.error().text();
    // The text speaks of an IO error, but the kind is NotFound. A caller that wants to recognise a
    // missing repository has to use the kind.
    EXPECT_THAT(status, HasErrorKind(ErrorKind::NotFound));
  }
  // On a detached HEAD there is no current branch to name, and the function answers with an error
  // instead of an empty name.
  repo.git_ok({"checkout", "-q", "--detach"});
  auto status = read_branch_status(here);
  ASSERT_FALSE(status);
  EXPECT_THAT(status, HasErrorKind(ErrorKind::ToolFailed));
}

TEST_F(BranchRepo, CreateRefusesBadDescriptionsWithoutTouchingTheRepository) {
  // Each breaks the pattern of lower-case words joined by single hyphens: capitals, underscores,
  // doubled or outer hyphens, blanks, a trailing line break, nothing at all. Such input gives an
  // answer with success false, not an error.
  for (std::string bad : {"Login-Form", "login_form", "login--form", "-login", "login-", "login form", "login\n", ""}) {
    auto a = create_typed_branch(here, "feature", bad, false, clipboard);
    ASSERT_THAT(a, IsOk()) << bad;
    EXPECT_FALSE(a->success);
    EXPECT_EQ(a->message, "Ungültige kebab-case-Beschreibung");
  }
  EXPECT_EQ(repo.git_ok({"branch", "--format=%(refname:short)"}), "main\n");
  EXPECT_TRUE(clipboard.copied().empty());
  // The kebab-case rule covers only the description. The joined name is checked as well, and that
  // failure is an error: "-x/login" could be read as an option, and git allows no ".." in a branch
  // name.
  EXPECT_EQ(error_of(create_typed_branch(here, "-x", "login", false, clipboard)), "Ungültiger Branch-Name: -x/login");
  EXPECT_EQ(error_of(create_typed_branch(here, "a..b", "login", false, clipboard)), "Ungültiger Branch-Name: a..b/login");
}

TEST_F(BranchRepo, CreateWithoutSwitchingLeavesHeadAndCopiesTheName) {
  auto a = create_typed_branch(here, "feature", "login-form", false, clipboard);
  ASSERT_THAT(a, IsOk()) << error_of(a);
  EXPECT_TRUE(a->success);
  EXPECT_EQ(a->message, "Branch 'feature/login-form' erstellt! (In Zwischenablage kopiert)");
  EXPECT_EQ(head(), "main");
  // The new branch starts at the commit that is checked out, here main's.
  EXPECT_EQ(rev("feature/login-form"), rev("main"));
  EXPECT_EQ(clipboard.copied(), std::vector<std::string>{"feature/login-form"});

  // A second attempt with the same type and description finds the branch and fails instead of
  // moving it.
  EXPECT_EQ(error_of(create_typed_branch(here, "feature", "login-form", false, clipboard)),
            "Branch existiert bereits: feature/login-form");

  // A clipboard that cannot be used does not undo or fail the creation; the answer merely loses
  // its note about the copy.
  clipboard.set_available(false);
  auto switched = create_typed_branch(here, "fix", "null-check", true, clipboard);
  ASSERT_THAT(switched, IsOk());
  EXPECT_EQ(switched->message, "Branch 'fix/null-check' erstellt und gewechselt!");
  EXPECT_EQ(head(), "fix/null-check");
}

TEST_F(BranchRepo, CreateRefusesADirtyTreeEvenWithoutSwitching) {
  // An untracked file alone is enough to count as a dirty tree. The second half of the test shows
  // the same for an edited tracked file.
  write("untracked.txt", "x");
  EXPECT_EQ(error_of(create_typed_branch(here, "feature", "login-form", false, clipboard)),
            "Branch enthält uncommitted Changes");
  fs::remove(repo.work() / "untracked.txt");
  write("README.md", "changed\n");
  EXPECT_EQ(error_of(create_typed_branch(here, "feature", "login-form", false, clipboard)),
            "Branch enthält uncommitted Changes");
  EXPECT_FALSE(has_branch("feature/login-form"));
}

TEST_F(BranchRepo, SwitchRefusesTheCurrentBranchAndADirtyTree) {
  repo.git_ok({"branch", "dev"});
  // The tree is dirty before both attempts. Switching to the current branch is still answered with
  // "already there", so that check comes before the one for uncommitted changes.
  write("README.md", "changed\n");
  auto same = switch_to_branch(here, "main", false);
  ASSERT_THAT(same, IsOk());
  EXPECT_FALSE(same->success);
  EXPECT_EQ(same->message, "Du bist bereits auf diesem Branch");
  EXPECT_EQ(error_of(switch_to_branch(here, "dev", false)), "Branch enthält uncommitted Changes");
  EXPECT_EQ(head(), "main");

  auto stashed = switch_to_branch(here, "dev", true);
  ASSERT_THAT(stashed, IsOk()) << error_of(stashed);
  EXPECT_EQ(stashed->message, "Zu Branch 'dev' gewechselt!");
  EXPECT_EQ(head(), "dev");
  EXPECT_EQ(porcelain(), "");
  // The stash entry is still there after the switch: the change is set aside and not applied on
  // the new branch.
  EXPECT_FALSE(repo.git_ok({"stash", "list"}).empty());
  // The leading dash is caught by the name check, before git could take the name for one of its
  // options.
  EXPECT_EQ(error_of(switch_to_branch(here, "--force", false)), "Ungültiger Branch-Name: --force");
}

TEST_F(BranchRepo, SwitchNeverOverwritesFilesAndReportsThem) {
  repo.git_ok({"checkout", "-q", "-b", "dev"});
  commit_file("notes.txt", "from dev\n", "dev notes");
  repo.git_ok({"checkout", "-q", "main"});
  write("README.md", "local edit\n");
  // Stashing does not pick up this untracked file, so checking out dev would have to overwrite it.
  // The switch must fail, name the file and leave HEAD on main.
  write("notes.txt", "my own notes\n");  // untracked here, tracked on dev: a stash keeps it
  auto a = switch_to_branch(here, "dev", true);
  ASSERT_FALSE(a);
  EXPECT_NE(a.error().text().find("notes.txt"), std::string::npos) << a.error().text();
  EXPECT_EQ(head(), "main");
  std::ifstream in(repo.work() / "notes.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "my own notes\n");
}

// A branch that another working tree has checked out cannot become HEAD here:
// every road to it fails before the index, the files or the stash change.
TEST_F(BranchRepo, ABranchCheckedOutInAnotherWorktreeChangesNothing) {
  repo.git_ok({"checkout", "-q", "-b", "wtb"});
  // The branch edits a file and adds one, so even a partly done checkout would show in the status
  // or as a new wtfile.
  commit_file("README.md", "from wtb\n", "wtb edit");
  commit_file("wtfile", "wt\n", "wtb file");
  repo.git_ok({"checkout", "-q", "main"});
  const auto linked = repo.root() / "wt";
  repo.git_ok({"worktree", "add", "-q", linked.string(), "wtb"});
  // True only when the call failed with both the worktree wording and the FailedPrecondition kind.
  // Another error, for instance about a dirty tree, does not pass for this refusal.
  auto refused = [](const Answer& a, const std::string& name) {
    return !a && a.error().text().find("Branch '" + name + "' ist bereits im Worktree") != std::string::npos &&
           a.error().kind() == ErrorKind::FailedPrecondition;
  };

  auto plain = switch_to_branch(here, "wtb", false);
  EXPECT_TRUE(refused(plain, "wtb")) << error_of(plain);
  EXPECT_NE(error_of(plain).find(linked.string()), std::string::npos) << error_of(plain);
  EXPECT_EQ(head(), "main");
  EXPECT_EQ(porcelain(), "");
  EXPECT_FALSE(fs::exists(repo.work() / "wtfile"));

  write("README.md", "local edit\n");
  // With stashing allowed, the refusal still has to come first: the edit stays in the file and the
  // stash list stays empty.
  auto stashing = switch_to_branch(here, "wtb", true);
  EXPECT_TRUE(refused(stashing, "wtb")) << error_of(stashing);
  EXPECT_EQ(porcelain(), " M README.md\n");
  EXPECT_EQ(repo.git_ok({"stash", "list"}), "");
  // Puts the committed content back, so that the following steps start from a clean tree.
  write("README.md", "hello\n");

  {  // from the linked working tree, main is the main one's
    ScopedCwd inside(linked);
    auto back = switch_to_branch(here, "main", false);
    EXPECT_TRUE(refused(back, "main")) << error_of(back);
    EXPECT_EQ(repo.git_ok({"status", "--porcelain"}, linked), "");
    EXPECT_EQ(text::trim(repo.git_ok({"symbolic-ref", "--short", "HEAD"}, linked)), "wtb");
  }

  // merge_branch checks main out first: with main held elsewhere it stops there.
  repo.git_ok({"checkout", "-q", "-b", "feature/x"});
  commit_file("feature.txt", "f\n", "feature work");
  // Possible only now that this tree is on feature/x, because git does not add a worktree for a
  // branch that is checked out elsewhere.
  repo.git_ok({"worktree", "add", "-q", (repo.root() / "wtmain").string(), "main"});
  auto merged = merge_branch_into_main(here, "feature/x");
  EXPECT_TRUE(refused(merged, "main")) << error_of(merged);
  EXPECT_EQ(head(), "feature/x");
  EXPECT_EQ(porcelain(), "");
  EXPECT_TRUE(fs::exists(repo.work() / "feature.txt"));
  // The feature commit has not reached main, so the merge stopped before moving any branch.
  EXPECT_NE(rev("main"), rev("feature/x"));
}

// A linked working tree whose folder was deleted still holds its branch until
// the entry is pruned, as git has it: git's own checkout decides each case
// the same way.
TEST_F(BranchRepo, AWorktreeWhoseFolderIsGoneHoldsItsBranchUntilPruned) {
  // `make` brings the worktree's entry, in the folder it is given, into the state under test.
  // `refused` says whether the branch is still held afterwards; both our switch and git's own
  // checkout are measured against it.
  struct Case {
    const char* name;
    std::function<void(const fs::path& admin)> make;
    bool refused;
  };
  const auto linked = repo.root() / "gone";
  const std::vector<Case> cases = {
      {"folder deleted", [](const fs::path&) {}, true},
      {"folder deleted, entry locked", [&](const fs::path&) { repo.git_ok({"worktree", "lock", linked.string()}); },
       true},
      {"entry without its gitdir file", [](const fs::path& admin) { fs::remove(admin / "gitdir"); }, false},
      {"entry with an empty gitdir file", [](const fs::path& admin) { std::ofstream(admin / "gitdir").flush(); },
       false},
      {"entry pruned", [&](const fs::path&) { repo.git_ok({"worktree", "prune"}); }, false},
  };
  repo.git_ok({"branch", "wtb"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    repo.git_ok({"worktree", "add", "-q", linked.string(), "wtb"});
    // Removes the folder behind git's back; the entry under .git/worktrees stays, named after the
    // last part of the path.
    fs::remove_all(linked);
    const fs::path admin = repo.work() / ".git" / "worktrees" / "gone";
    ASSERT_TRUE(fs::exists(admin / "gitdir"));
    c.make(admin);

    auto ours = switch_to_branch(here, "wtb", false);
    EXPECT_EQ(!ours, c.refused) << error_of(ours);
    if (c.refused) {
      // Only the end of the text is compared. It has to name the deleted folder, since that path
      // is what the remaining entry still refers to.
      EXPECT_TRUE(error_of(ours).ends_with("Branch 'wtb' ist bereits im Worktree " + linked.string() + " ausgecheckt"))
          << error_of(ours);
      EXPECT_EQ(head(), "main");
    }
    // After a permitted switch HEAD is on wtb. Going back to main gives git's own checkout the
    // same starting point that ours had.
    repo.git_ok({"checkout", "-q", "main"});
    auto gits = repo.git({"checkout", "-q", "wtb"});
    EXPECT_EQ(!gits.success(), c.refused) << gits.err;
    repo.git_ok({"checkout", "-q", "main"});

    // Clears what is left of the entry, a locked one included, so that the next round can add the
    // same path and branch again. Where pruning already removed it, this does nothing.
    fs::remove_all(admin);
  }
}

TEST_F(BranchRepo, SwitchToABranchOnlyOriginHas) {
  repo.git_ok({"checkout", "-q", "-b", "dev"});
  commit_file("d", "1", "dev work");
  repo.git_ok({"push", "-q", "origin", "dev"});
  repo.git_ok({"checkout", "-q", "main"});
  // Deletes only the local branch. The tracking ref origin/dev remains, and the switch recreates
  // dev from it, with a message of its own that mentions the remote.
  repo.git_ok({"branch", "-q", "-D", "dev"});
  auto a = switch_to_branch(here, "dev", false);
  ASSERT_THAT(a, IsOk()) << error_of(a);
  EXPECT_EQ(a->message, "Zu Remote-Branch 'dev' gewechselt!");
  EXPECT_EQ(head(), "dev");
  EXPECT_EQ(rev("dev"), rev("origin/dev"));
  EXPECT_TRUE(fs::exists(repo.work() / "d"));
  EXPECT_FALSE(switch_to_branch(here, "nowhere", false));
}

TEST_F(BranchRepo, DeleteRefusesTheCurrentAndUnmergedBranches) {
  // The force flag is set here and does not help: it lifts the check for unmerged work, not the
  // one for the current branch.
  EXPECT_EQ(error_of(delete_branch_everywhere(here, "main", true, false)),
            "Aktueller Branch kann nicht gelöscht werden: main");
  repo.git_ok({"checkout", "-q", "-b", "x"});
  commit_file("x", "1", "only on x");
  repo.git_ok({"checkout", "-q", "main"});
  // An unmerged branch gives an answer with success false, so the caller can ask again with force.
  // The refusal for the current branch above is an error.
  auto refused = delete_branch_everywhere(here, "x", false, false);
  ASSERT_THAT(refused, IsOk());
  EXPECT_FALSE(refused->success);
  EXPECT_TRUE(refused->message.starts_with("Branch 'x' ist nicht gemergt")) << refused->message;
  EXPECT_TRUE(has_branch("x"));

  auto forced = delete_branch_everywhere(here, "x", true, false);
  ASSERT_THAT(forced, IsOk());
  EXPECT_EQ(forced->message, "Lokaler Branch 'x' gelöscht!");
  EXPECT_FALSE(has_branch("x"));
  EXPECT_EQ(error_of(delete_branch_everywhere(here, "-d", true, false)), "Ungültiger Branch-Name: -d");
}

TEST_F(BranchRepo, DeleteAcceptsABranchItsUpstreamHolds) {
  repo.git_ok({"checkout", "-q", "-b", "x"});
  commit_file("x", "1", "pushed x");
  // The commit is on origin/x, the branch's upstream, but not on main. That is enough to count as
  // merged, so no force is needed.
  repo.git_ok({"push", "-q", "-u", "origin", "x"});
  repo.git_ok({"checkout", "-q", "main"});
  write("dirty", "a dirty tree does not stop a deletion");
  auto a = delete_branch_everywhere(here, "x", false, true);
  ASSERT_THAT(a, IsOk()) << error_of(a);
  EXPECT_EQ(a->message, "Lokaler Branch 'x' gelöscht! Remote-Branch 'x' gelöscht!");
  EXPECT_FALSE(has_branch("x"));
  // Asks the bare origin itself, because a missing local tracking ref would not prove that the
  // branch is gone there.
  EXPECT_EQ(repo.git_ok({"ls-remote", "--heads", repo.origin().string(), "x"}), "");
}

TEST_F(BranchRepo, DeleteKeepsGoingWhenOriginCannotBeReached) {
  // Origin is reachable but has no such branch. The local deletion stands, and the answer reports
  // the remote part as not done instead of failing as a whole. Below, the same holds for an origin
  // that does not exist.
  repo.git_ok({"branch", "never-pushed"});
  auto absent = delete_branch_everywhere(here, "never-pushed", false, true);
  ASSERT_THAT(absent, IsOk()) << error_of(absent);
  EXPECT_EQ(absent->message, "Lokaler Branch 'never-pushed' gelöscht! (Remote konnte nicht gelöscht werden)");
  repo.git_ok({"branch", "x"});
  repo.git_ok({"remote", "set-url", "origin", (repo.root() / "missing.git").string()});
  auto a = delete_branch_everywhere(here, "x", false, true);
  ASSERT_THAT(a, IsOk()) << error_of(a);
  EXPECT_EQ(a->message, "Lokaler Branch 'x' gelöscht! (Remote konnte nicht gelöscht werden)");
}

TEST_F(BranchRepo, AStalledOriginEndsAtTheTimeLimit) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, so the system picks a free one, and getsockname() reads it back for the URL.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The system completes connections for a listening socket even when nobody calls accept(), so
  // git connects and then waits for an answer that never comes.
  ASSERT_EQ(::listen(fd, 4), 0);  // accepts connections and never answers
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  repo.git_ok({"branch", "x"});
  repo.git_ok({"remote", "set-url", "origin", "git://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/r.git"});
  // The same setting bounds the git runner's network calls.
  env::ScopedOverride limit("HALVO_GIT_NETWORK_TIMEOUT_SECS", "0.5");
  auto started = std::chrono::steady_clock::now();
  auto a = delete_branch_everywhere(here, "x", false, true);
  auto took = std::chrono::steady_clock::now() - started;
  ::close(fd);
  ASSERT_THAT(a, IsOk()) << error_of(a);
  EXPECT_EQ(a->message, "Lokaler Branch 'x' gelöscht! (Remote konnte nicht gelöscht werden)");
  // Far above the half second allowed, so a slow machine does not fail the test; without the limit
  // the call would wait on the silent server.
  EXPECT_LT(took, std::chrono::seconds(10));
}

TEST_F(BranchRepo, MergeCreatesATwoParentCommitAndPushesNothing) {
  repo.git_ok({"checkout", "-q", "-b", "feature/x"});
  commit_file("feature.txt", "f\n", "feature work");
  repo.git_ok({"checkout", "-q", "main"});
  // Gives main a commit the branch lacks, so a fast-forward is impossible. It is pushed right away
  // because merging is refused while main holds unpushed commits.
  commit_file("main.txt", "m\n", "main work");
  repo.git_ok({"push", "-q", "origin", "main"});
  repo.git_ok({"checkout", "-q", "feature/x"});

  auto a = merge_branch_into_main(here, "feature/x");
  ASSERT_THAT(a, IsOk()) << error_of(a);
  EXPECT_EQ(a->message, "Branch 'feature/x' erfolgreich in main gemergt!");
  EXPECT_EQ(head(), "main");
  // The first parent is the old main, the second the merged branch. Main therefore keeps its own
  // line of history.
  EXPECT_EQ(rev("HEAD^1"), rev("origin/main"));
  EXPECT_EQ(rev("HEAD^2"), rev("feature/x"));
  EXPECT_EQ(porcelain(), "");
  // A MERGE_HEAD left behind would make git treat the repository as being in the middle of a
  // merge.
  EXPECT_FALSE(fs::exists(repo.work() / ".git/MERGE_HEAD"));
  EXPECT_TRUE(fs::exists(repo.work() / "feature.txt"));
  // A line of ls-remote begins with the 40-digit hash, cut out here. Origin's main differs from
  // the local one because the merge commit was not pushed.
  EXPECT_NE(rev("main"), text::trim(repo.git_ok({"ls-remote", repo.origin().string(), "refs/heads/main"})).substr(0, 40));
}

TEST_F(BranchRepo, MergeFastForwardsAndTakesInOriginsMainFirst) {
  // origin's main moves on from another clone; the feature branch starts at the old main
  auto other = repo.root() / "other";
  repo.git_ok({"clone", "-q", repo.origin().string(), other.string()}, repo.root());
  std::ofstream(other / "upstream.txt") << "u\n";
  repo.git_ok({"add", "upstream.txt"}, other);
  // The clone does not share the identity set in the first repository's own configuration, so it
  // is passed for this one command.
  repo.git_ok({"-c", "user.name=O", "-c", "user.email=o@x.invalid", "commit", "-q", "-m", "upstream"}, other);
  repo.git_ok({"push", "-q", "origin", "main"}, other);
  repo.git_ok({"branch", "up-to-date"});

  // Local main is one commit behind origin here. The call brings it up to date first and only then
  // finds that the branch adds nothing.
  auto same = merge_branch_into_main(here, "up-to-date");
  ASSERT_THAT(same, IsOk()) << error_of(same);
  EXPECT_EQ(same->message, "Branch 'up-to-date' ist bereits in main enthalten");  // nothing to merge
  EXPECT_TRUE(fs::exists(repo.work() / "upstream.txt"));  // origin's main was merged in (fast-forward)
  EXPECT_EQ(rev("main"), rev("origin/main"));

  repo.git_ok({"checkout", "-q", "-b", "ff"});
  commit_file("ff.txt", "1", "ff work");
  repo.git_ok({"checkout", "-q", "main"});
  auto a = merge_branch_into_main(here, "ff");
  ASSERT_THAT(a, IsOk()) << error_of(a);
  EXPECT_EQ(a->message, "Branch 'ff' erfolgreich in main gemergt!");
  // Main has not moved since ff branched off, so it simply advances to the same commit and no
  // merge commit is made.
  EXPECT_EQ(rev("main"), rev("ff"));
  EXPECT_EQ(porcelain(), "");
}

// A tag named like the branch, at an earlier commit of it: the branch is
// merged, all of it, and git words the merge as it does for the branch where
// no tag is in the way (with merge.log, its summary too).
TEST_F(BranchRepo, MergeTakesTheBranchNotATagOfItsName) {
  repo.git_ok({"config", "merge.log", "true"});
  repo.git_ok({"checkout", "-q", "-b", "feat"});
  commit_file("b.txt", "b\n", "b");
  // The tag stops at the commit with b.txt, and c.txt exists only on the branch. Git resolves a
  // bare "feat" to the tag first, so merging by short name would miss c.txt.
  repo.git_ok({"tag", "feat"});
  commit_file("c.txt", "c\n", "c");
  repo.git_ok({"checkout", "-q", "main"});
  commit_file("main.txt", "m\n", "main work");
  repo.git_ok({"push", "-q", "origin", "main"});
  const auto before = rev("main");

  auto a = merge_branch_into_main(here, "feat");
  ASSERT_THAT(a, IsOk()) << error_of(a);
  EXPECT_EQ(a->message, "Branch 'feat' erfolgreich in main gemergt!");
  EXPECT_EQ(head(), "main");
  EXPECT_EQ(rev("HEAD^1"), before);
  // The full ref name is needed in the test too: rev("feat") would give the tagged commit.
  EXPECT_EQ(rev("HEAD^2"), rev("refs/heads/feat"));
  EXPECT_TRUE(fs::exists(repo.work() / "c.txt"));
  const auto message = repo.git_ok({"log", "-1", "--format=%B"});

  // git's own merge of the branch, with the tag out of the way.
  repo.git_ok({"reset", "-q", "--hard", before});
  // The tag has to go before the comparison merge, which names the branch by its short name.
  repo.git_ok({"tag", "-d", "feat"});
  repo.git_ok({"merge", "--no-edit", "--quiet", "feat"});
  EXPECT_EQ(message, repo.git_ok({"log", "-1", "--format=%B"}));
  // With merge.log set, git appends a list of the merged commits under the branch's name; the
  // heading must read "feat" and not a full ref or a hash.
  EXPECT_THAT(message, StartsWith("Merge branch 'feat'\n\n* feat:\n"));
}

TEST_F(BranchRepo, AConflictIsReportedAndLeavesACleanRepository) {
  repo.git_ok({"checkout", "-q", "-b", "feature/x"});
  commit_file("README.md", "feature side\n", "feature edit");
  // This file merges without conflict. It checks that the parts that did merge are taken back too,
  // not only the conflicting README.md.
  commit_file("extra.txt", "new\n", "feature file");
  repo.git_ok({"checkout", "-q", "main"});
  commit_file("README.md", "main side\n", "main edit");
  repo.git_ok({"push", "-q", "origin", "main"});
  const auto before = rev("main");

  auto a = merge_branch_into_main(here, "feature/x");
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error().text(), "Merge-Konflikt aufgetreten: README.md");
  // Main is where it was, and the checks below look for leftovers: no changed files, no open
  // merge, no extra.txt and main's own README.md without conflict markers.
  EXPECT_EQ(rev("main"), before);
  EXPECT_EQ(porcelain(), "");
  EXPECT_FALSE(fs::exists(repo.work() / ".git/MERGE_HEAD"));
  EXPECT_FALSE(fs::exists(repo.work() / "extra.txt"));
  std::ifstream in(repo.work() / "README.md");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "main side\n");
}

TEST_F(BranchRepo, MergeRefusesUnpushedMainCommitsAndADirtyTree) {
  repo.git_ok({"branch", "feature/x"});
  commit_file("one", "1", "first unpushed");
  commit_file("two", "2", "second unpushed");
  repo.git_ok({"checkout", "-q", "feature/x"});
  auto a = merge_branch_into_main(here, "feature/x");
  ASSERT_THAT(a, IsOk()) << error_of(a);
  EXPECT_FALSE(a->success);
  auto lines = list_unmerged_main_commits(here);
  ASSERT_THAT(lines, IsOk());
  EXPECT_EQ(a->message, "Dein lokaler main enthält ungemergte Commits: " + *lines);
  // One line for each commit, newest first: the first seven digits of the hash, a blank and the
  // subject.
  auto split = text::split(*lines, "\n");
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[0], rev("main").substr(0, 7) + " second unpushed");
  EXPECT_EQ(split[1], rev("main~1").substr(0, 7) + " first unpushed");
  // The call began on feature/x and had already checked out main when it refused; it does not
  // switch back.
  EXPECT_EQ(head(), "main");

  // Main still has its two unpushed commits, yet the dirty tree is what gets reported, so that
  // check comes first.
  write("README.md", "dirty\n");
  EXPECT_EQ(error_of(merge_branch_into_main(here, "feature/x")), "Branch enthält uncommitted Changes");
}

TEST_F(BranchRepo, UnmergedMainCommitsWithoutTrackingOrLocalMain) {
  // With no origin/main to compare against, the result is an empty text and not an error. A
  // missing local main, below, is an error.
  repo.git_ok({"update-ref", "-d", "refs/remotes/origin/main"});
  EXPECT_EQ(list_unmerged_main_commits(here).value(), "");
  repo.git_ok({"checkout", "-q", "-b", "dev"});
  repo.git_ok({"branch", "-q", "-D", "main"});
  EXPECT_FALSE(list_unmerged_main_commits(here));
}

TEST_F(BranchRepo, CommitStagesEverythingAndKeepsTheMessage) {
  // A message of nothing but whitespace is turned down with success false, before anything is
  // staged.
  auto empty = commit_all_changes(here, " \n\t ");
  ASSERT_THAT(empty, IsOk());
  EXPECT_FALSE(empty->success);
  EXPECT_EQ(empty->message, "Commit-Nachricht leer!");

  commit_file("old.txt", "o", "add old");
  fs::remove(repo.work() / "old.txt");
  write("new/file.txt", "n");
  write("README.md", "edited\n");
  write(".gitignore", "*.log\n");
  write("debug.log", "never committed");
  // The blanks around the message must survive; trimming is only used to decide whether it is
  // empty.
  auto a = commit_all_changes(here, "  manual work  ");
  ASSERT_THAT(a, IsOk()) << error_of(a);
  EXPECT_EQ(a->message, "Manueller Commit erfolgreich!");
  // Kept as given; git ends every message it commits with a line break.
  EXPECT_EQ(repo.git_ok({"log", "-1", "--format=%B"}), "  manual work  \n\n");
  // A new, an edited and a deleted file are all in the commit, while debug.log stays out because
  // the .gitignore written just before already applies.
  EXPECT_EQ(repo.git_ok({"show", "--name-status", "--format=", "HEAD"}),
            "A\t.gitignore\nM\tREADME.md\nA\tnew/file.txt\nD\told.txt\n");
  EXPECT_EQ(porcelain(), "");

  // With nothing left to stage the commit is still made, holding no change.
  const std::string before = repo.git_ok({"rev-parse", "HEAD"});
  auto again = commit_all_changes(here, "nothing new");
  ASSERT_TRUE(again) << error_of(again);
  EXPECT_EQ(again->message, "Manueller Commit erfolgreich!");
  EXPECT_EQ(repo.git_ok({"rev-parse", "HEAD~1"}), before);
  EXPECT_EQ(repo.git_ok({"show", "--name-status", "--format=", "HEAD"}), "");
}

TEST_F(BranchRepo, ListBranchesMarksTheCurrentOne) {
  repo.git_ok({"checkout", "-q", "-b", "dev"});
  auto list = list_branches(here);
  ASSERT_THAT(list, IsOk());
  // The fields are name, remote, current and unmerged. The remote-tracking origin/main exists as
  // well but is not listed.
  EXPECT_EQ(*list, (std::vector<BranchInfo>{{"dev", false, true, false}, {"main", false, false, false}}));
}

TEST_F(BranchRepo, StashWithOnlyUntrackedFilesFails) {
  write("only-untracked", "x");
  // Git leaves untracked files out of a stash by default, so there is nothing to store. This is
  // reported as a failure, and the file stays where it is.
  EXPECT_FALSE(stash_changes(here));
  EXPECT_TRUE(fs::exists(repo.work() / "only-untracked"));
}

class BranchCommands : public BranchRepo {
 protected:
  // Built after the base class has entered the repository, so the commands act on the same one as
  // the direct calls.
  test::CommandHarness commands{halvo::test::process_outside(), {register_branch_commands}};
};

TEST_F(BranchCommands, AnswersAndRejections) {
  EXPECT_EQ(commands.ok_json("get_branch_types").size(), 10u);
  EXPECT_EQ(commands.ok("run_commit_helper"),
            R"({"success":true,"message":"Commit-Helper Platzhalter - noch nicht implementiert","data":null})");
  EXPECT_EQ(commands.ok("manual_commit", {{"message", "   "}}),
            R"({"success":false,"message":"Commit-Nachricht leer!","data":null})");
  // A missing argument rejects the call, and the error names it. In the same way a text where a
  // boolean belongs, as with `force` below, is rejected and not converted.
  auto missing = commands.invoke("create_branch", {{"branchType", "feature"}, {"description", "x"}});
  ASSERT_FALSE(missing);
  EXPECT_THAT(missing, HasError(HasSubstr("createAndSwitch")));
  EXPECT_FALSE(commands.invoke("delete_branch", {{"branchName", "x"}, {"force", "yes"}, {"deleteRemote", false}}));
  auto created = commands.invoke("create_branch",
                                 {{"branchType", "fix"}, {"description", "null-check"}, {"createAndSwitch", true}});
  ASSERT_THAT(created, IsOk());
  // Only the beginning is compared, because the note about the clipboard follows when the copy
  // succeeded.
  EXPECT_TRUE(json::Value::parse(*created)["message"].get<std::string>().starts_with(
      "Branch 'fix/null-check' erstellt und gewechselt!"));
  EXPECT_EQ(commands.ok_json("get_all_branches")[0]["name"], "fix/null-check");
  auto status = commands.ok_json("get_branch_status");
  EXPECT_EQ(status["current_branch"], "fix/null-check");
  // A refusal like this one is still a successful call at command level; the caller has to read
  // the success field.
  EXPECT_EQ(commands.ok("switch_branch", {{"targetBranch", "fix/null-check"}, {"stashChanges", false}}),
            R"({"success":false,"message":"Du bist bereits auf diesem Branch","data":null})");
  // The fixed prefix is 27 characters long, the final blank included. What follows is left
  // unchecked.
  EXPECT_EQ(commands.error("merge_branch", {{"branchName", "nope"}}).substr(0, 27), "Git-Befehl fehlgeschlagen: ");

  repo.git_ok({"mv", "README.md", "READ.md"});
  auto renamed = commands.ok_json("get_branch_status");
  // The entry carries the old name, README.md, and not READ.md.
  EXPECT_EQ(renamed["uncommitted_files"][0],
            (json::Value{{"path", "README.md"}, {"status", "Renamed"}, {"status_icon", "🔄"}}));

  test::TempDir elsewhere{"halvo-norepo"};
  ScopedCwd outside(elsewhere.path());
  auto rejected = commands.invoke("get_branch_status");
  ASSERT_FALSE(rejected);
  EXPECT_THAT(rejected, HasError(StartsWith("IO-Fehler: ")));
}

TEST(SshAgentCredentials, FailsWithoutUserAndAfterOneRefusal) {
  git_libgit2_init();
  void* cred = nullptr;
  // The count belongs to the caller and is updated through the call. It is set back to 0 before
  // each independent case, so that an earlier attempt does not count against the next.
  int attempts = 0;
  EXPECT_LT(ssh_agent_credentials(&cred, "ssh://host/repo.git", nullptr, GIT_CREDENTIAL_SSH_KEY, attempts), 0);
  attempts = 0;
  // A server that accepts only a user name with a password cannot be served from an SSH agent, so
  // no credential is offered.
  EXPECT_LT(ssh_agent_credentials(&cred, "https://host/r.git", "git", GIT_CREDENTIAL_USERPASS_PLAINTEXT, attempts), 0);
  attempts = 0;
  ASSERT_EQ(ssh_agent_credentials(&cred, "ssh://git@host/r.git", "git", GIT_CREDENTIAL_SSH_KEY, attempts), 0);
  git_credential_free(static_cast<git_credential*>(cred));
  // Cleared after the free, so the last check can show that the failing call left no new
  // credential behind.
  cred = nullptr;
  // The count is deliberately not reset. libgit2 asks again when a server refuses a credential,
  // and failing the second time keeps it from asking forever.
  EXPECT_LT(ssh_agent_credentials(&cred, "ssh://git@host/r.git", "git", GIT_CREDENTIAL_SSH_KEY, attempts), 0);
  EXPECT_EQ(cred, nullptr);
  // Balances the git_libgit2_init() above; libgit2 counts these calls.
  git_libgit2_shutdown();
}

}  // namespace
}  // namespace halvo::branch
