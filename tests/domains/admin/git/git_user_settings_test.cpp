// The git-reading commands answer the same under a home folder whose git
// configuration is what people really use (signed commits shown in the log,
// colour always, another log encoding, formats, abbreviations, prefixes,
// sort orders, short status, an external diff and a textconv driver) as
// under an empty one.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "domains/admin/git/branch/register.h"
#include "domains/admin/git/cleanup/register.h"
#include "domains/admin/git/cleanup/interface/app_state.h"
#include "domains/admin/git/git_sandbox.h"
#include "domains/admin/git/release/register.h"
#include "domains/admin/git/shared/git_process.h"
#include "domains/admin/git/shared/register.h"
#include "platform/env/env.h"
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

// The configuration of the home folder, beside the files it names.
std::string user_gitconfig(const fs::path& home) {
  // Paths are absolute because git runs in the repository's folder, not in this home.
  const auto at = [&](const char* name) { return (home / name).string(); };
  // Each section changes something git prints or how it orders it, so a command that relies on
  // git's defaults answers differently under this home. The files named here are written by SetUp,
  // and a new entry that names a file needs one there too.
  return "[user]\n\tname = Zoë Configured\n\temail = zoe@example.invalid\n\tsigningKey = " + at("key") +
         "\n"
         "[gpg]\n\tformat = ssh\n[gpg \"ssh\"]\n\tallowedSignersFile = " + at("allowed_signers") +
         "\n"
         "[commit]\n\tgpgSign = true\n[tag]\n\tgpgSign = true\n\tsort = -refname\n"
         "[log]\n\tshowSignature = true\n\tdate = relative\n\tdecorate = full\n\tabbrevCommit = true\n"
         "\tfollow = true\n\tshowRoot = false\n"
         "[color]\n\tui = always\n\tdiff = always\n\tstatus = always\n\tbranch = always\n\tgrep = always\n"
         "[column]\n\tui = always\n"
         "[i18n]\n\tlogOutputEncoding = ISO-8859-1\n"
         "[format]\n\tpretty = oneline\n"
         "[core]\n\tabbrev = 12\n\tquotePath = false\n"
         "[diff]\n\tnoprefix = true\n\tmnemonicPrefix = true\n\trelative = true\n\texternal = " + at("external-diff") +
         "\n\trenames = copies\n\talgorithm = histogram\n\tcontext = 8\n\tinterHunkContext = 4\n"
         "\tsuppressBlankEmpty = true\n\torderFile = " + at("order") +
         "\n"
         "[diff \"upper\"]\n\ttextconv = " + at("textconv") +
         "\n"
         "[status]\n\tshort = true\n\tbranch = true\n\tshowUntrackedFiles = all\n\trenames = false\n"
         "\tshowStash = true\n\tdisplayCommentPrefix = true\n"
         "[branch]\n\tsort = -refname\n"
         "[blame]\n\tdate = relative\n\tshowEmail = true\n\tblankBoundary = true\n"
         "[grep]\n\tlineNumber = true\n\tcolumn = true\n";
}

// Holds one repository and two home folders, one without git configuration and one with the full
// set above. A test asks the same commands under each home and compares the answers, so the home
// is the one thing that differs between the two rounds.
class GitUnderUserSettings : public ::testing::Test {
 protected:
  // The cleanup commands are registered with the harness, and their state is handed over here,
  // before a test can invoke one.
  GitUnderUserSettings() { commands.app().manage(std::make_shared<cleanup::GitCleanupState>()); }

  // The order matters: the key pair comes first, since the allowed signers file is made from its
  // public half and the signed commits need its private half. A skip or a failed assertion returns
  // from here, and the test body then does not run.
  void SetUp() override {
    if (!process::find_program("ssh-keygen")) GTEST_SKIP() << "ssh-keygen is not installed: no signed commits to read";
    fs::create_directories(plain_home / ".config");
    fs::create_directories(user_home / ".config");
    // The empty passphrase after -N keeps ssh-keygen from asking for one, here and at each later
    // signature.
    auto made = process::system_runner().run(
        {.program = "ssh-keygen", .args = {"-q", "-t", "ed25519", "-N", "", "-C", "zoe", "-f", (user_home / "key").string()}});
    ASSERT_TRUE(made && made->success()) << (made ? made->err : made.error().text());
    // A line of this file is a principal followed by a public key, which ssh-keygen left in
    // key.pub beside the private key.
    homes.write("user/allowed_signers", "zoe@example.invalid " + test::read_file(user_home / "key.pub"));
    homes.write("user/.gitconfig", user_gitconfig(user_home));
    // Puts späß.txt before b.txt, the reverse of git's usual path order, so a diff that follows
    // this file is visibly reordered.
    homes.write("user/order", "späß.txt\nb.txt\n");
    // Both scripts leave a marker word in their output. If git ran one for a command, EXTERNAL or
    // TEXTCONV would stand in that answer and the comparison with the plain home would fail.
    script("external-diff", "echo EXTERNAL \"$@\"");
    script("textconv", "echo TEXTCONV; tr a-z A-Z < \"$1\"");
    write_history();
  }

  // Git starts these files as programs, so the owner needs the execute bit, which a freshly
  // written file does not have.
  void script(const std::string& name, const std::string& body) {
    auto p = homes.write("user/" + name, "#!/bin/sh\n" + body + "\n");
    fs::permissions(p, fs::perms::owner_all);
  }

  // Signed commits by a non-ASCII name, a signed annotated tag, a
  // lightweight one, a second branch and one commit not pushed; then a
  // staged rename, a changed file with a non-ASCII name and untracked files.
  void write_history() {
    // The name needs more than ASCII, so an author read in the wrong encoding no longer matches.
    // It stays in force for the commits and tags that follow.
    repo.set_identity("Jörg Müller-Öztürk", "joerg@example.invalid");
    const std::string key = (user_home / "key").string();
    // Signing is asked for on the command line because the sandbox points GIT_CONFIG_GLOBAL at
    // /dev/null, so the key and format in the user's .gitconfig are not read here. The add -A
    // takes in whatever was written since the last commit, so files meant to stay uncommitted must
    // be written after the last call.
    const auto signed_commit = [&](const std::string& message, long seconds) {
      repo.git_ok({"add", "-A"});
      repo.git_ok({"-c", "gpg.format=ssh", "-c", "user.signingKey=" + key, "commit", "-S", "-q", "-m", message}, {},
                  GitSandbox::date(seconds));
    };
    // Ties the text files to the "upper" diff driver. Without this attribute the textconv script
    // configured for that driver would not be used for any of them.
    repo_file(".gitattributes", "*.txt diff=upper\n");
    repo_file("a.txt", "alpha\nbeta\n");
    repo_file("späß.txt", "eins\n");
    signed_commit("feat: Grüße für äö", 10);
    repo.git_ok({"-c", "gpg.format=ssh", "-c", "user.signingKey=" + key, "tag", "-s", "-m", "Release äö", "v1.0.0"}, {},
                GitSandbox::date(11));
    repo_file("a.txt", "alpha\nbeta\ngamma\n");
    signed_commit("fix(core): Straße repariert", 20);
    repo.git_ok({"tag", "v1.1.0"});
    repo.git_ok({"branch", "feature/ü"});
    // The push comes between the second and the third commit, which leaves main one commit ahead
    // of origin/main and none behind.
    repo.git_ok({"push", "-q", "origin", "main"});
    repo_file("späß.txt", "eins\nzwei\n");
    signed_commit("docs: Übersicht", 30);
    // From here on nothing is committed. git mv stages the rename at once, while the change to
    // späß.txt stays unstaged.
    repo.git_ok({"mv", "a.txt", "b.txt"});
    repo_file("späß.txt", "eins\nzwei\ndrei\n");
    // Two files in one new folder tell the untracked modes apart: by default git status shows only
    // neu/, and with showUntrackedFiles = all it lists both files.
    repo_file("neu/x.txt", "x\n");
    repo_file("neu/y.txt", "y\n");
  }
  // An output stream does not create folders, so the parent is made first. The stream is a
  // temporary and closes at the end of its statement, so the content is on disk before git next
  // looks.
  void repo_file(const std::string& rel, const std::string& content) {
    fs::create_directories((repo.work() / rel).parent_path());
    std::ofstream(repo.work() / rel, std::ios::binary) << content;
  }

  struct Ask {
    std::string name;
    Json args;
  };

  // Each command's answer (or "error: " and its text) with `home` as the home folder.
  std::vector<std::string> answers_under(const fs::path& home, const std::vector<Ask>& asks) {
    // The overrides last until this function returns, so they cover each invocation in the loop
    // and the next round starts from its own home. GIT_CONFIG_GLOBAL would take the place of the
    // files under HOME and must hold no value here, and GIT_CONFIG_NOSYSTEM keeps the machine's
    // own configuration out of both rounds.
    env::ScopedOverride home_var{"HOME", home.string()};
    env::ScopedOverride xdg{"XDG_CONFIG_HOME", (home / ".config").string()};
    env::ScopedOverride global{"GIT_CONFIG_GLOBAL", std::nullopt};
    env::ScopedOverride system{"GIT_CONFIG_NOSYSTEM", "1"};
    std::vector<std::string> out;
    for (const auto& ask : asks) {
      auto r = commands.invoke(ask.name, ask.args);
      // A failure becomes an answer too, so a command that fails under one home only shows up as a
      // difference, and the positions in the result keep matching those in `asks`.
      out.push_back(r ? *r : "error: " + r.error().text());
    }
    return out;
  }

  // git's own text under `home`, outside the runner.
  std::string raw_git(const fs::path& home, std::vector<std::string> args) {
    process::Command c{.program = "git", .args = std::move(args), .cwd = repo.work()};
    c.env_set = {{"HOME", home.string()}, {"XDG_CONFIG_HOME", (home / ".config").string()}, {"GIT_CONFIG_NOSYSTEM", "1"}};
    // If the variable were inherited, git would read the file it names instead of the .gitconfig
    // under `home`.
    c.env_unset = {"GIT_CONFIG_GLOBAL"};
    auto r = process::system_runner().run(c);
    EXPECT_TRUE(r && r->success()) << (r ? r->err : r.error().text());
    return r ? r->out : "";
  }

  // Members are built in the order they are declared: the two home paths are taken from `homes`,
  // and `cwd` needs the path of `repo`, so neither may move ahead of what it reads.
  test::TempDir homes{"halvo-git-homes"};
  fs::path plain_home = homes.path() / "plain";
  fs::path user_home = homes.path() / "user";
  GitSandbox repo;
  ScopedCwd cwd{repo.work()};
  test::CommandHarness commands{register_git_commands, halvo::release::register_release_commands,
                                branch::register_branch_commands, cleanup::register_cleanup_commands};
};

// Works in three steps: it shows that the user's settings change raw git output, then that the
// commands answer alike under both homes, and last that the plain answers hold the expected
// history. Without the first step the comparison could pass because the settings were not read,
// and without the last because both rounds failed in the same way.
TEST_F(GitUnderUserSettings, AnswersAreThoseOfAPlainHome) {
  // The home's settings do reach git: its own log begins with the signature check.
  EXPECT_TRUE(raw_git(user_home, {"log", "-1", "--format=%an"}).starts_with("\x1b[")) << "no colour from the settings";
  EXPECT_EQ(raw_git(plain_home, {"log", "-1", "--format=%an"}), "Jörg Müller-Öztürk\n");

  const std::string work = repo.work().string();
  const auto run = [](std::vector<std::string> args) { return Json{{"args", std::move(args)}}; };
  // The checks at the end pick answers by position (0, 4, 11 and 15), so a new entry belongs at
  // the end of the list or those numbers must change with it.
  const std::vector<Ask> asks = {
      {"get_commit_history", Json::object()},
      {"get_commit_history", {{"limit", 2}}},
      {"get_git_status", Json::object()},
      {"get_current_branch", Json::object()},
      {"generate_changelog", Json::object()},
      {"generate_changelog", {{"fromVersion", "v1.0.0"}}},
      {"get_release_stats", Json::object()},
      {"get_changed_files", Json::object()},
      {"get_changed_files_for_path", {{"repoPath", work}}},
      {"get_changed_files_for_diff", Json::object()},
      {"get_auto_selected_files", Json::object()},
      {"shared_git_get_last_commit", Json::object()},
      {"shared_git_get_comprehensive_status", Json::object()},
      {"shared_git_get_status", Json::object()},
      {"shared_git_get_current_branch", Json::object()},
      {"shared_git_get_ahead_behind_counts", Json::object()},
      {"get_git_tags", {{"repositoryPath", work}}},
      {"analyze_git_repository", {{"repositoryPath", work}}},
      {"get_all_branches", Json::object()},
      {"get_branch_status", Json::object()},
      {"check_working_directory", Json::object()},
      {"get_git_info", Json::object()},
      {"shared_git_execute_command", run({"log"})},
      {"shared_git_execute_command", run({"log", "-p", "--", "späß.txt"})},
      {"shared_git_execute_command", run({"log", "--stat", "--date=iso", "--", "b.txt"})},
      {"shared_git_execute_command", run({"show", "v1.0.0"})},
      {"shared_git_execute_command", run({"show", "--stat", "HEAD"})},
      {"shared_git_execute_command", run({"diff"})},
      {"shared_git_execute_command", run({"diff", "--cached"})},
      {"shared_git_execute_command", run({"diff", "--stat", "HEAD~2"})},
      {"shared_git_execute_command", run({"diff", "--name-status", "HEAD~2"})},
      {"shared_git_execute_command", run({"status"})},
      {"shared_git_execute_command", run({"status", "--porcelain"})},
      {"shared_git_execute_command", run({"branch"})},
      {"shared_git_execute_command", run({"branch", "-a", "-v"})},
      {"shared_git_execute_command", run({"tag"})},
      {"shared_git_execute_command", run({"tag", "-n"})},
      {"shared_git_execute_command", run({"rev-parse", "--short", "HEAD"})},
      {"shared_git_execute_command", run({"ls-files"})},
      {"shared_git_execute_command", run({"blame", "b.txt"})},
      {"shared_git_execute_command", run({"grep", "eins"})},
  };
  // Both rounds ask the same repository one after the other, so an ask must only read: a change
  // made in the first round would look like an effect of the settings in the second.
  const auto plain = answers_under(plain_home, asks);
  const auto configured = answers_under(user_home, asks);
  ASSERT_EQ(plain.size(), asks.size());
  ASSERT_EQ(configured.size(), asks.size());
  for (std::size_t i = 0; i < asks.size(); ++i)
    EXPECT_EQ(configured[i], plain[i]) << asks[i].name << " " << asks[i].args.dump();

  // What the plain home answers is the history itself.
  const auto history = Json::parse(plain[0]);
  // Three commits were made, and the newest comes first: the one dated 30 seconds in is at index
  // 0.
  ASSERT_EQ(history["data"].size(), 3u) << plain[0];
  EXPECT_EQ(history["data"][0]["author"], "Jörg Müller-Öztürk");
  EXPECT_EQ(history["data"][0]["message"], "docs: Übersicht");
  // A full SHA-1 name has 40 hex digits.
  EXPECT_EQ(history["data"][0]["hash"].get<std::string>().size(), 40u);
  EXPECT_NE(plain[4].find("Grüße für äö"), std::string::npos) << plain[4];
  const auto last = Json::parse(plain[11]);
  EXPECT_EQ(last["author"], "Jörg Müller-Öztürk");
  EXPECT_EQ(last["email"], "joerg@example.invalid");
  // Ahead first, then behind: the third commit was made after the push.
  EXPECT_EQ(Json::parse(plain[15]), Json::array({1, 0}));
}

}  // namespace
}  // namespace halvo::git
