// The branch commands on repositories of the shapes real users have (a
// sparse checkout, hooks, signing, an inherited GIT_DIR, SHA-256 hashes, an
// orphan branch, another user's repository), each built with real git in a
// folder and a home of its own, and each answer judged by what git itself
// says there under the same environment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>

#include "domains/admin/git/branch/register.h"
#include "domains/admin/git/git_sandbox.h"
#include "platform/process/process.h"
#include "support/json/value.h"
#include "support/text/text.h"
#include "testkit/command_harness.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"

namespace halvo::branch {
namespace {

namespace fs = std::filesystem;
using git::testing::ScopedCwd;
using ::testing::HasSubstr;
using Json = json::Value;

// A repository in `work`, with a home folder of its own whose .gitconfig
// holds the identity and whatever a case adds; git's system settings are
// left out. Raw git runs see the same environment as the commands.
class Shape {
 public:
  // The members below are initialised before this body runs, so HOME already points into `dir`
  // when the first config() call writes the global settings.
  Shape() {
    fs::create_directories(home);
    fs::create_directories(work);
    config("user.name", "Ada Tester");
    config("user.email", "ada@example.invalid");
  }

  // Runs in the parent folder, so it works before `work` is a repository and while git refuses to
  // open the one there.
  void config(const std::string& key, const std::string& value) { ok({"config", "--global", key, value}, dir.path()); }

  // Only a run that could not be carried out fails the test here. A non-zero exit is handed back,
  // since callers such as expect_commit_refused() want to look at a failure. With
  // GIT_TERMINAL_PROMPT at 0, git fails instead of waiting for someone to type.
  process::Outcome git(std::vector<std::string> args, fs::path cwd = {}) const {
    process::Command c{.program = "git", .args = std::move(args), .cwd = cwd.empty() ? work : cwd};
    c.env_set = {{"GIT_TERMINAL_PROMPT", "0"}};
    auto r = process::system_runner().run(c);
    EXPECT_THAT(r, IsOk());
    return r ? *r : process::Outcome{};
  }
  std::string ok(std::vector<std::string> args, fs::path cwd = {}) const {
    // Joined before the arguments are moved into git(), because the failure message still needs
    // them.
    std::string line = text::join(args, " ");
    auto o = git(std::move(args), std::move(cwd));
    EXPECT_TRUE(o.success()) << "git " << line << ": " << o.err;
    return o.out;
  }
  std::string trimmed(std::vector<std::string> args, fs::path cwd = {}) const {
    return std::string(text::trim(ok(std::move(args), std::move(cwd))));
  }

  void write(const std::string& rel, const std::string& content, fs::path base = {}) const {
    auto path = (base.empty() ? work : base) / rel;
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before a following git call reads it.
    std::ofstream(path) << content;
  }
  // `init` and a first commit of a few files in three folders.
  void init(std::vector<std::string> options = {}, fs::path at = {}) const {
    if (at.empty()) at = work;
    std::vector<std::string> args{"init", "-q", "-b", "main"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(at.string());
    // Started from the parent folder because `at` may not exist yet; git creates it, as with the
    // second repository of inherited_git_dir().
    ok(args, dir.path());
    // These files hold "one\n", and the cases later write "two\n", which has the same length: the
    // size alone does not give the change away.
    for (const char* folder : {"app", "docs", "lib"}) write(std::string(folder) + "/f.txt", "one\n", at);
    ok({"add", "--all"}, at);
    ok({"commit", "-q", "-m", "initial"}, at);
  }
  void hook(const fs::path& folder, const std::string& name, const std::string& body) const {
    fs::create_directories(folder);
    write(name, "#!/bin/sh\n" + body + "\n", folder);
    // Git ignores a hook that is not executable, and the commit would then go through.
    fs::permissions(folder / name, fs::perms::owner_all, fs::perm_options::add);
  }

  std::string head() const { return trimmed({"rev-parse", "HEAD"}); }
  // git's own list of local branches and the one it calls current.
  std::vector<std::string> git_branches() const {
    const std::string listed = ok({"branch", "--format=%(refname:short)"});
    auto names = text::lines(listed);
    return {names.begin(), names.end()};
  }
  // Reads the name HEAD points at, so it also answers for a branch without commits, where head()
  // would fail.
  std::string git_current() const { return trimmed({"symbolic-ref", "--short", "HEAD"}); }
  // The paths `git status` reports, sorted.
  std::vector<std::string> git_changed_paths() const {
    // In this format an entry is two status letters, a blank and the path, so the path begins at
    // the fourth character. With -z the names stay unquoted, and --untracked-files=all names each
    // file of a new folder instead of the folder alone.
    std::vector<std::string> paths;
    for (auto entry : text::split(ok({"status", "--porcelain", "-z", "--untracked-files=all"}), std::string_view("\0", 1)))
      if (entry.size() > 3) paths.emplace_back(entry.substr(3));
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  // The branch screen's answers, each beside git's.
  void expect_status_as_git() {
    // A null answer ends the check, because the lines below index into it. The branch list is
    // compared in git's order, while the changed paths are sorted on both sides, so their order in
    // the answer is left open.
    auto status = commands.ok_json("get_branch_status");
    if (status.is_null()) return;
    EXPECT_EQ(status["current_branch"], git_current());
    EXPECT_EQ(status["local_branches"], Json(git_branches()));
    std::vector<std::string> ours;
    for (const auto& f : status["uncommitted_files"]) ours.push_back(f["path"].get<std::string>());
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(ours, git_changed_paths());
    EXPECT_EQ(status["has_uncommitted_changes"], !ours.empty());
  }
  // Compares names and order with git's own list, and checks the current mark of each entry by
  // name. In a repository without commits both lists are empty; on an orphan branch no entry may
  // be marked.
  void expect_branches_as_git() {
    auto list = commands.ok_json("get_all_branches");
    if (list.is_null()) return;
    std::vector<std::string> names;
    for (const auto& b : list) {
      names.push_back(b["name"].get<std::string>());
      EXPECT_EQ(b["is_current"], names.back() == git_current()) << names.back();
    }
    EXPECT_EQ(names, git_branches());
  }
  // A commit git refuses: the refusal's text reaches the caller and nothing is committed.
  void expect_commit_refused(const std::string& message, const std::string& text) {
    // HEAD is compared after the command and again after git's own attempt, so neither may have
    // left a commit. Git's attempt comes second and stages nothing itself: it works on the index
    // as the command left it.
    const auto before = head();
    auto error = commands.error("manual_commit", {{"message", message}});
    EXPECT_THAT(error, HasSubstr(text));
    EXPECT_EQ(head(), before);
    auto gits = git({"commit", "-q", "-m", message});  // git itself says the same
    EXPECT_FALSE(gits.success());
    EXPECT_THAT(gits.err, HasSubstr(text));
    EXPECT_EQ(head(), before);
  }
  Json commit(const std::string& message) {
    auto answer = commands.ok("manual_commit", {{"message", message}});
    // An empty answer becomes a null value instead of a parse error, so the comparison with
    // kCommitted fails with a readable difference.
    return answer.empty() ? Json() : Json::parse(answer);
  }

  // Members are built in this order and torn down in reverse. `dir` has to stay first, since the
  // folders, the environment and the working directory all point into it, and `commands` comes
  // last, when the environment is in place.
  test::TempDir dir{"halvo-shape"};
  fs::path home = dir.path() / "home";
  fs::path work = dir.path() / "work";
  test::ScopedEnv home_env{"HOME", home.string()};
  test::ScopedEnv xdg{"XDG_CONFIG_HOME", (home / ".config").string()};
  // A value inherited here would replace the .gitconfig in the home folder, which is where
  // config() expects its settings to end up.
  test::ScopedEnv global{"GIT_CONFIG_GLOBAL", std::nullopt};
  test::ScopedEnv no_system{"GIT_CONFIG_NOSYSTEM", "1"};
  test::ScopedEnv no_dir{"GIT_DIR", std::nullopt};
  test::ScopedEnv no_tree{"GIT_WORK_TREE", std::nullopt};
  // Empty until a case enters a folder itself, because most cases first have to create the
  // repository there.
  std::optional<ScopedCwd> cwd;
  test::CommandHarness commands{register_branch_commands};
};

const Json kCommitted = Json::parse(R"({"success":true,"message":"Manueller Commit erfolgreich!","data":null})");

// One row of the parameterised test: `run` receives a fresh Shape, and `needs_root` skips the row
// for an ordinary user.
struct Case {
  std::string name;
  std::function<void(Shape&)> run;
  bool needs_root = false;
};
// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

void sparse_commit(Shape& s) {
  s.init();
  s.cwd.emplace(s.work);
  s.ok({"sparse-checkout", "set", "app"});
  // Proves that git really hid the folder; otherwise the rest of the case would pass without
  // testing anything.
  ASSERT_FALSE(fs::exists(s.work / "docs"));
  s.write("app/f.txt", "two\n");
  s.expect_status_as_git();  // only app/f.txt: the hidden files are no change
  EXPECT_EQ(s.commit("fix: app"), kCommitted);
  EXPECT_EQ(s.ok({"show", "--name-status", "--format=", "HEAD"}), "M\tapp/f.txt\n");
  // The hidden files are missing from the folder but must stay in the commit. Staging every
  // missing file as deleted would drop docs/f.txt and lib/f.txt here.
  EXPECT_EQ(s.ok({"ls-tree", "-r", "--name-only", "HEAD"}), "app/f.txt\ndocs/f.txt\nlib/f.txt\n");
  EXPECT_EQ(s.git_changed_paths(), std::vector<std::string>{});
  s.expect_status_as_git();
}

void sparse_switch(Shape& s) {
  s.init();
  s.cwd.emplace(s.work);
  s.ok({"branch", "dev"});
  s.ok({"sparse-checkout", "set", "app"});
  s.expect_status_as_git();
  // Asks for a stash although the tree is clean. The hidden files must not count as deletions, or
  // a stash entry would appear.
  auto switched = s.commands.ok("switch_branch", {{"targetBranch", "dev"}, {"stashChanges", true}});
  EXPECT_EQ(switched, R"({"success":true,"message":"Zu Branch 'dev' gewechselt!","data":null})");
  EXPECT_EQ(s.git_current(), "dev");
  EXPECT_EQ(s.ok({"stash", "list"}), "");  // nothing changed, nothing stashed
  EXPECT_FALSE(fs::exists(s.work / "docs"));  // the cone holds
  EXPECT_EQ(s.ok({"sparse-checkout", "list"}), "app\n");

  s.write("app/f.txt", "edit\n");  // a real change is stashed alone
  switched = s.commands.ok("switch_branch", {{"targetBranch", "main"}, {"stashChanges", true}});
  EXPECT_EQ(switched, R"({"success":true,"message":"Zu Branch 'main' gewechselt!","data":null})");
  // The entry holds the one edited file; the hidden folders would show up here as "D" lines if
  // they had been taken for deletions.
  EXPECT_EQ(s.ok({"stash", "show", "--name-status", "stash@{0}"}), "M\tapp/f.txt\n");
  EXPECT_FALSE(fs::exists(s.work / "docs"));
  s.expect_status_as_git();
}

void refusing_hook(Shape& s, const fs::path& hooks, const std::string& name) {
  s.init();
  s.cwd.emplace(s.work);
  // Written only after init(), whose own first commit would otherwise be refused too. The message
  // goes to stderr and carries the hook's name, so the check shows that this hook was the one that
  // stopped the commit.
  s.hook(hooks, name, "echo \"" + name + " hook says no\" >&2\nexit 1");
  s.write("app/f.txt", "two\n");
  s.expect_commit_refused("fix: app", name + " hook says no");
  s.expect_status_as_git();  // the change is still there
}

void failing_signature(Shape& s) {
  s.init();
  s.cwd.emplace(s.work);
  // Set after init(), so the first commit is made unsigned. The signing program is the `false`
  // command, which exits with an error whatever it is asked, and the commit has to stop there.
  s.config("commit.gpgSign", "true");
  s.config("gpg.program", "false");
  s.write("app/f.txt", "two\n");
  s.expect_commit_refused("fix: app", "gpg failed to sign the data");
}

// Signed as git signs it: the commit carries the signature git checks.
void signed_commit(Shape& s) {
  if (!process::find_program("ssh-keygen")) GTEST_SKIP() << "ssh-keygen is not installed: no key to sign with";
  const std::string key = (s.home / "key").string();
  // The key is created in the case's own home folder, so the test neither needs nor touches a key
  // of the user running it.
  auto made = process::system_runner().run(
      {.program = "ssh-keygen", .args = {"-q", "-t", "ed25519", "-N", "", "-C", "ada", "-f", key}});
  ASSERT_TRUE(made && made->success());
  s.init();
  s.cwd.emplace(s.work);
  s.config("gpg.format", "ssh");
  s.config("user.signingKey", key);
  s.config("commit.gpgSign", "true");
  s.write("app/f.txt", "two\n");
  EXPECT_EQ(s.commit("fix: app"), kCommitted);
  // Reads the raw commit object. This shows that a signature is stored in it, without verifying
  // that signature.
  EXPECT_THAT(s.ok({"cat-file", "commit", "HEAD"}), HasSubstr("-----BEGIN SSH SIGNATURE-----"));
}

void inherited_git_dir(Shape& s) {
  s.init();  // the folder the process is in...
  // Both repositories hold the same files and the same first message. The branch name and the
  // edited lib/f.txt exist only in this one, so an answer shows which repository it came from.
  const fs::path other = s.dir.path() / "other";
  s.init({}, other);  // ...and the repository the environment names
  s.ok({"switch", "-q", "-c", "elsewhere"}, other);
  s.write("lib/f.txt", "two\n", other);
  s.cwd.emplace(s.work);
  // Set only after both repositories exist, since these variables would redirect the `init` calls
  // as well.
  test::ScopedEnv dir_var{"GIT_DIR", (other / ".git").string()};
  test::ScopedEnv tree_var{"GIT_WORK_TREE", other.string()};
  ASSERT_EQ(s.git_current(), "elsewhere");
  s.expect_status_as_git();
  s.expect_branches_as_git();
  EXPECT_EQ(s.commit("fix: lib"), kCommitted);
  EXPECT_EQ(s.ok({"show", "--name-status", "--format=", "HEAD"}), "M\tlib/f.txt\n");
  EXPECT_EQ(s.ok({"log", "--format=%s"}), "fix: lib\ninitial\n");
  // The explicit --git-dir option takes precedence over the GIT_DIR variable, so this reads the
  // repository in `work`.
  EXPECT_EQ(s.ok({"--git-dir=" + (s.work / ".git").string(), "log", "--format=%s"}), "initial\n");  // untouched
}

void sha256(Shape& s) {
  s.init({"--object-format=sha256"});
  s.cwd.emplace(s.work);
  s.ok({"branch", "dev"});
  s.expect_branches_as_git();
  s.write("app/f.txt", "two\n");
  s.expect_status_as_git();
  EXPECT_EQ(s.commit("fix: app"), kCommitted);
  EXPECT_EQ(s.ok({"show", "--name-status", "--format=", "HEAD"}), "M\tapp/f.txt\n");
  EXPECT_EQ(s.commands.ok("switch_branch", {{"targetBranch", "dev"}, {"stashChanges", false}}),
            R"({"success":true,"message":"Zu Branch 'dev' gewechselt!","data":null})");
  EXPECT_EQ(s.git_current(), "dev");
  // A SHA-256 hash is written with 64 hex digits, a SHA-1 hash with 40, so this confirms the
  // format of the repository under test.
  EXPECT_EQ(s.head().size(), 64u);
}

void orphan_branch(Shape& s) {
  s.init();
  s.cwd.emplace(s.work);
  s.ok({"checkout", "-q", "--orphan", "gh-pages"});
  // A new orphan branch still has main's files in the index and the folder. Clearing both means
  // the later switch to main has to bring app/f.txt back.
  s.ok({"rm", "-rfq", "."});
  s.expect_branches_as_git();  // main, and no entry for the branch without commits
  s.expect_status_as_git();    // gh-pages is the current branch
  EXPECT_EQ(s.commands.ok("switch_branch", {{"targetBranch", "main"}, {"stashChanges", false}}),
            R"({"success":true,"message":"Zu Branch 'main' gewechselt!","data":null})");
  EXPECT_EQ(s.git_current(), "main");
  EXPECT_TRUE(fs::exists(s.work / "app/f.txt"));
}

// A repository without any commit: main is unborn, and the first commit is its root.
void fresh_repository(Shape& s) {
  // Calls git directly because Shape::init() would already make a commit.
  s.ok({"init", "-q", "-b", "main", s.work.string()}, s.dir.path());
  s.cwd.emplace(s.work);
  s.write("app/f.txt", "one\n");
  s.expect_status_as_git();
  s.expect_branches_as_git();
  EXPECT_EQ(s.commit("first"), kCommitted);
  // The format prints the subject, a NUL and the parent hashes. A root commit has no parents,
  // which leaves "first", the NUL and the line break: 5 + 1 + 1 = 7 characters. The length is
  // given because the NUL would otherwise end the string.
  EXPECT_EQ(s.ok({"log", "--format=%s%x00%P"}), std::string("first\0\n", 7));
  s.expect_branches_as_git();
}

void other_owner(Shape& s) {
  s.init();
  s.cwd.emplace(s.work);
  s.ok({"branch", "dev"});
  s.write("app/f.txt", "two\n");
  // lchown changes a symbolic link itself rather than its target. The iterator does not visit the
  // top folder, so that one follows separately.
  for (const auto& entry : fs::recursive_directory_iterator(s.work))
    ASSERT_EQ(::lchown(entry.path().c_str(), 4242, 4242), 0) << entry.path();
  ASSERT_EQ(::lchown(s.work.c_str(), 4242, 4242), 0);
  // Git has to refuse first; only then do the answers after the setting show that safe.directory
  // is honoured. Git reads that setting from the user's configuration, not from the repository's
  // own.
  auto refused = s.git({"status"});  // git refuses such a repository...
  EXPECT_FALSE(refused.success());
  EXPECT_THAT(refused.err, HasSubstr("dubious ownership"));
  s.config("safe.directory", "*");  // ...until the user trusts every folder
  s.expect_branches_as_git();
  s.expect_status_as_git();
}

class BranchShapes : public ::testing::TestWithParam<Case> {};

// The skip comes before Shape is built, so a skipped row creates no folders and changes no
// environment. An ASSERT inside a case function leaves only that function, which is enough since
// nothing follows the call.
TEST_P(BranchShapes, AnswersAsGitDoes) {
  if (GetParam().needs_root && ::geteuid() != 0) GTEST_SKIP() << "needs root to give the repository to another user";
  Shape shape;
  GetParam().run(shape);
}

// The case names become test names, so they have to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Shapes, BranchShapes,
    ::testing::Values(
        Case{"SparseCheckoutCommit", sparse_commit}, Case{"SparseCheckoutSwitch", sparse_switch},
        Case{"PreCommitHookUnderHooksPath",
             [](Shape& s) {
               s.config("core.hooksPath", (s.dir.path() / "hooks").string());
               refusing_hook(s, s.dir.path() / "hooks", "pre-commit");
             }},
        Case{"PreCommitHookInGitDir", [](Shape& s) { refusing_hook(s, s.work / ".git/hooks", "pre-commit"); }},
        Case{"CommitMsgHook", [](Shape& s) { refusing_hook(s, s.work / ".git/hooks", "commit-msg"); }},
        Case{"CommitSigningThatFails", failing_signature}, Case{"CommitSigned", signed_commit},
        Case{"InheritedGitDirAndWorkTree", inherited_git_dir},
        Case{"Sha256Repository", sha256}, Case{"OrphanBranch", orphan_branch},
        Case{"RepositoryWithoutCommits", fresh_repository},
        Case{"AnotherUsersRepositoryTrustedBySafeDirectory", other_owner, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace halvo::branch
