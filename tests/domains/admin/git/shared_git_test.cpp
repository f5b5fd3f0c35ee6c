/*
 * Exercises the shared git layer at three levels: the runner that starts git, the pure helpers
 * that check arguments and read output, and the commands a caller invokes by name. Tests of the
 * first kind often swap the process starter for a FakeRunner, which records the command it is
 * handed and answers a scripted outcome, so an empty call list proves that nothing was started.
 * The command tests go through a harness and work on a real repository in a sandbox with its own
 * origin. Environment variables and the current directory belong to the whole process; scoped
 * guards change them for a block, so the order in which guards, folders and fakes are created
 * matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

#include "domains/admin/git/shared/commands.h"
#include "domains/admin/git/shared/git_operations.h"
#include "domains/admin/git/shared/git_output.h"
#include "domains/admin/git/shared/git_process.h"
#include "domains/admin/git/shared/git_runner.h"
#include "domains/admin/git/shared/git_time.h"
#include "domains/admin/git/shared/ref_names.h"
#include "domains/admin/git/shared/repository_facts.h"
#include "domains/admin/git/shared/register.h"
#include "domains/admin/git/git_sandbox.h"
#include "support/json/value.h"
#include "testkit/http_server.h"
#include "platform/env/env.h"
#include "platform/env/settings.h"
#include "platform/shell/runtime.h"
#include "testkit/temp.h"
#include "testkit/command_harness.h"
#include "testkit/result_matchers.h"
#include "domains/admin/git/git_for_tests.h"

namespace halvo::git {
namespace {

using testing::GitSandbox;
using testing::ScopedCwd;
using Json = json::Value;
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// GoogleTest builds a new fixture object for each TEST_F, so commits, pushes and configuration
// made by one test do not reach the next. The commands under test take no repository handle: a
// test either passes a path or enters the work folder with ScopedCwd. Such a guard is a local of
// the test body and therefore ends before the sandbox member is destroyed.
class SharedGitCommands : public ::testing::Test {
 protected:
  test::CommandHarness commands{halvo::test::process_outside(), {register_git_commands}};
  GitSandbox repo;
};

// The answer is the prefix plus the arguments joined by blanks. With no arguments the blank after
// "git" stays, which is why the second expectation ends in a space. The fake has no handler here;
// the empty call list shows that a dry run returns before the runner is asked.
TEST(GitRunner, DryRunAnswersTheCommandLine) {
  process::FakeRunner fake;
  SharedGitConfig config = test::git_through(fake);
  config.dry_run = true;
  EXPECT_EQ(run_git(config, {"push", "origin", "main"}).value(), "[DRY RUN] git push origin main");
  EXPECT_EQ(run_git(config, {}).value(), "[DRY RUN] git ");
  EXPECT_TRUE(fake.calls().empty());
}

TEST(GitRunner, OutcomesBecomeTextOrError) {
  process::FakeRunner fake;
  SharedGitConfig config = test::git_through(fake);
  // The first argument selects the outcome, so one fake covers each way a run can end. The prompt
  // check sits in the handler and thus applies to each run of this test.
  fake.set_handler([](const process::Command& c) -> Result<process::Outcome> {
    EXPECT_EQ(c.env_set.at("GIT_TERMINAL_PROMPT"), "0");
    if (c.args[0] == "ok") return process::exited(0, "  main\r\n");
    if (c.args[0] == "blank") return process::exited(0, " \n\t ");
    // The literal is split because a hex escape takes as many hex digits as follow it: written in
    // one piece, the "b" would become part of the escape. The lone 0xFF byte is not valid UTF-8
    // and comes back as U+FFFD, the three bytes EF BF BD.
    if (c.args[0] == "bytes") return process::exited(0, "a\xff" "b");
    if (c.args[0] == "quiet") return process::exited(1);
    // A failed Result, unlike a non-zero exit, means that no process ran. The runner's text lands
    // in the same message frame, but the kind becomes Unavailable instead of ToolFailed.
    if (c.args[0] == "missing") return fail("Program not found: git");
    return process::exited(128, "ignored", "fatal: bad\n");
  });
  EXPECT_EQ(run_git(config, {"ok"}).value(), "main");
  EXPECT_EQ(run_git(config, {"blank"}).value(), "");
  EXPECT_EQ(run_git(config, {"bytes"}).value(), "a\xEF\xBF\xBD" "b");
  // Exit 128 carries both streams: the message takes stderr as it is, line break included, and
  // drops the "ignored" from stdout. This is the fourth run, so it is index 3 of the recorded
  // calls that the last expectation reads; a run added above it shifts that index.
  EXPECT_EQ(run_git(config, {"commit", "-m", "a b"}).error().display(), "Git command 'git commit -m a b' failed: fatal: bad\n");
  // With nothing on stderr the message still ends in "failed: " and a blank, so callers can rely
  // on the frame even when git says nothing.
  EXPECT_EQ(run_git(config, {"quiet"}).error().display(), "Git command 'git quiet' failed: ");
  EXPECT_EQ(run_git(config, {"missing"}).error().display(), "Git command 'git missing' failed: Program not found: git");
  // The kind says which of them git itself refused.
  EXPECT_EQ(run_git(config, {"commit", "-m", "a b"}).error().kind(), ErrorKind::ToolFailed);
  EXPECT_EQ(run_git(config, {"quiet"}).error().kind(), ErrorKind::ToolFailed);
  EXPECT_EQ(run_git(config, {"missing"}).error().kind(), ErrorKind::Unavailable);
  // Arguments reach the runner one by one, blanks and all.
  EXPECT_EQ(fake.calls()[3].args, (std::vector<std::string>{"commit", "-m", "a b"}));
}

// The options that keep configured diff programs out go right after the
// subcommand; what the texts about a run show are the arguments as given.
TEST(GitRunner, DiffProgramOptionsFollowTheSubcommandAndTextsShowTheGivenArguments) {
  // Each run fails on purpose: the error display is where the given arguments can be seen, while
  // the recorded call holds the arguments that were really run.
  process::FakeRunner fake([](const process::Command&) { return process::exited(1, "", "fatal: x\n"); });
  SharedGitConfig config = test::git_through(fake);
  using Args = std::vector<std::string>;
  // Each pair is what the caller gives and what the runner must receive. Finding the subcommand
  // means stepping over global options and their values: in {"-C", "sub", "diff"} it is the third
  // argument, so the additions go in fourth place. A caller's own --textconv stays behind them,
  // where git's later option wins. blame gets one option instead of two, and status none.
  const std::pair<Args, Args> cases[] = {
      {{"log", "-p", "--", "a"}, {"log", "--no-ext-diff", "--no-textconv", "-p", "--", "a"}},
      {{"-C", "sub", "diff", "--textconv"}, {"-C", "sub", "diff", "--no-ext-diff", "--no-textconv", "--textconv"}},
      {{"show", "HEAD"}, {"show", "--no-ext-diff", "--no-textconv", "HEAD"}},
      {{"whatchanged"}, {"whatchanged", "--no-ext-diff", "--no-textconv"}},
      {{"blame", "f"}, {"blame", "--no-textconv", "f"}},
      {{"status", "--porcelain"}, {"status", "--porcelain"}},
      {{"--", "log"}, {"--", "log", "--no-ext-diff", "--no-textconv"}},
  };
  for (const auto& [given, run] : cases) {
    // The count taken before the run guards the use of back(): without it, a run that started
    // nothing would be compared with the previous case's command.
    const auto before = fake.calls().size();
    EXPECT_EQ(run_git(config, given).error().display(), "Git command '" + git_command_text(given) + "' failed: fatal: x\n");
    ASSERT_EQ(fake.calls().size(), before + 1);
    EXPECT_EQ(fake.calls().back().args, run) << git_command_text(given);
  }
  // A dry run also shows the arguments as given, without the inserted options.
  SharedGitConfig dry = test::git_through(fake);
  dry.dry_run = true;
  EXPECT_EQ(run_git(dry, {"log", "-1"}).value(), "[DRY RUN] git log -1");
}

// Settings that an environment above this process passes on the command
// line's road (a `git -c` that started it, GIT_CONFIG_COUNT entries) stay in
// force for what git is asked to do and read back, and yield to the pinned
// ones for what it prints.
TEST(GitRunner, InheritedCommandLineSettingsYieldToThePinnedOutputSettings) {
  GitSandbox repo;
  repo.commit("first", 10);
  // The reference text is taken before any override is set, so it shows git's output free of the
  // inherited settings.
  const std::string plain = repo.git_ok({"log", "-1"});
  struct Case {
    std::vector<std::pair<std::string, std::string>> env;
  } cases[] = {
      {{{"GIT_CONFIG_PARAMETERS", "'color.ui=always' 'halvo.given'='yes'"}}},
      {{{"GIT_CONFIG_COUNT", "3"},
        {"GIT_CONFIG_KEY_0", "format.pretty"},
        {"GIT_CONFIG_VALUE_0", "oneline"},
        {"GIT_CONFIG_KEY_1", "color.ui"},
        {"GIT_CONFIG_VALUE_1", "always"},
        {"GIT_CONFIG_KEY_2", "halvo.given"},
        {"GIT_CONFIG_VALUE_2", "yes"}}},
  };
  // Both cases hand git the same kind of settings by different variables. halvo.given is a key
  // that nothing pins, so reading "yes" back proves that the inherited settings got through at
  // all; without it, equal log output could simply mean they were lost.
  for (const auto& c : cases) {
    std::vector<std::unique_ptr<env::ScopedOverride>> set;
    // The overrides are held by pointer so that the vector can grow without moving them, and they
    // end with the iteration, before the next case sets its own. A vector gives no promise about
    // the order in which its elements are destroyed, so a variable should appear once per case.
    for (const auto& [name, value] : c.env) set.push_back(std::make_unique<env::ScopedOverride>(name, value));
    SharedGitConfig config = test::real_git(repo.work().string());
    // Untrimmed, because the reference text still has its final line break.
    EXPECT_EQ(run_git(config, {"log", "-1"}, {.trimmed = false}).value(), plain) << c.env.front().first;
    EXPECT_EQ(run_git(config, {"config", "--get", "halvo.given"}).value(), "yes") << c.env.front().first;
    // `git config` reads back what the user set, not the pinned value.
    EXPECT_EQ(run_git(config, {"config", "--get", "color.ui"}).value(), "always") << c.env.front().first;
  }
}

TEST(GitRunner, UnreadableCurrentDirectoryIsAnIoError) {
  GitSandbox repo;
  auto doomed = repo.root() / "doomed";
  fs::create_directories(doomed);
  // The folder has to be entered before it is removed: the process then stands in a directory that
  // no longer has a path, and asking for the current directory fails.
  ScopedCwd cwd(doomed);
  fs::remove(doomed);
  process::FakeRunner fake;
  // Read also where a folder is configured, when the run asks for it.
  auto r = run_git(test::git_through(fake, repo.work().string()), {"status"},
                   {.current_folder = GitRunOptions::CurrentFolder::always});
  ASSERT_FALSE(r.has_value());
  // "IO error: " is ten characters long, hence the substr; what follows is the system's wording
  // and is left out of the comparison.
  EXPECT_EQ(r.error().display().substr(0, 10), "IO error: ");
  EXPECT_EQ(r.error().kind(), ErrorKind::Io);
  // The failure comes from reading the folder, before the runner is asked, although a usable work
  // folder was configured.
  EXPECT_TRUE(fake.calls().empty());
}

// Each variant of a git run is an option of the one call that starts git:
// what the runner is handed, and what the text reading makes of it.
TEST(GitRunner, EachVariantIsAnOptionOfTheOneCallThatStartsGit) {
  using std::chrono::milliseconds;
  // One row per option. Where started is false, time_limit is left empty and is not compared,
  // because the loop moves on before it looks at the recorded call.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    GitRunOptions options;
    process::Outcome answer;      // what the runner answers
    bool started;                 // whether the runner was asked at all
    milliseconds time_limit;      // the command's limit, when started
    std::string text_or_error;    // run_git's value, or its error's display
  };
  // Exit code 0 together with timed_out: the run must still count as failed, so the flag has to be
  // looked at before the exit code. The limit of 1500 ms appears in the message as 1.5 s.
  process::Outcome stopped = process::exited(0);
  stopped.timed_out = true;
  const std::vector<Case> cases = {
      {"the defaults", {"status"}, {}, process::exited(0, " x \n"), true, git_local_time_limit(env::process_settings()), "x"},
      {"untrimmed", {"status"}, {.trimmed = false}, process::exited(0, " x \n"), true, git_local_time_limit(env::process_settings()), " x \n"},
      {"a remote's limit by the subcommand", {"fetch", "origin"}, {}, process::exited(0), true,
       git_network_time_limit(env::process_settings()), ""},
      {"a limit of its own", {"status"}, {.time_limit = milliseconds(1500)}, stopped, true, milliseconds(1500),
       "Git command 'git status' failed: timed out after 1.5 s"},
      {"arguments checked", {"-c", "core.pager=sh", "log"}, {.check_arguments = true}, process::exited(0), false, {},
       "Git command 'git -c core.pager=sh log' failed: option not allowed: -c"},
      {"arguments unchecked", {"-c", "core.pager=sh", "log"}, {}, process::exited(0, "ok"), true,
       git_local_time_limit(env::process_settings()), "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    process::FakeRunner fake([&](const process::Command&) -> Result<process::Outcome> { return c.answer; });
    // The fake and its config are made anew for each row, so the call count below is 0 or 1 and
    // does not add up over the table.
    const SharedGitConfig config = test::git_through(fake);
    auto text = run_git(config, c.args, c.options);
    EXPECT_EQ(text ? *text : text.error().display(), c.text_or_error);
    // Has to stop the test rather than just record a failure, since the lines below index the
    // first call.
    ASSERT_EQ(fake.calls().size(), c.started ? 1u : 0u);
    if (!c.started) continue;
    EXPECT_EQ(fake.calls()[0].timeout, c.time_limit);
    EXPECT_EQ(fake.calls()[0].env_set.at("GIT_TERMINAL_PROMPT"), "0");
  }

  // Environment of its own on top of every git child's, an output cap, with real git.
  GitSandbox repo;
  const SharedGitConfig here = test::real_git(repo.work().string());
  // git var prints the author identity it would use for a commit, so the name at its start shows
  // that the extra environment reached the real child process.
  auto ident = run_git(here, {"var", "GIT_AUTHOR_IDENT"}, {.env = {{"GIT_AUTHOR_NAME", "Door Tester"}}});
  ASSERT_TRUE(ident) << ident.error().display();
  EXPECT_THAT(*ident, StartsWith("Door Tester <"));
  process::FakeRunner recorded([](const process::Command&) { return process::exited(0); });
  (void)start_git(test::git_through(recorded), {"status"}, {.env = {{"GIT_TERMINAL_PROMPT", "1"}, {"GIT_PAGER", "less"}}});
  // The caller's variables are merged under the fixed ones: the run asked for
  // GIT_TERMINAL_PROMPT=1 and GIT_PAGER=less, and the child is handed 0 and cat.
  EXPECT_EQ(recorded.calls().at(0).env_set.at("GIT_TERMINAL_PROMPT"), "0") << "no prompt, whatever a caller adds";
  EXPECT_EQ(recorded.calls().at(0).env_set.at("GIT_PAGER"), "cat");
  // The real output begins with "git version", and a limit of 3 keeps its first three bytes.
  // Reaching the cap is no error: the outcome is still a success with shortened text.
  auto capped = start_git(here, {"--version"}, {.output_limit = 3});
  ASSERT_TRUE(capped) << capped.error().text();
  EXPECT_EQ(capped->out, "git");

  // A current folder that is gone: an IoError before anything starts, unless
  // the run inherits it unread (git --version needs none).
  auto doomed = repo.root() / "doomed";
  fs::create_directories(doomed);
  // From here to the end of the test the current directory is gone, so this part has to stay last.
  // Runs that name no folder are affected by it; the config named here brings its own and is not.
  ScopedCwd cwd(doomed);
  fs::remove(doomed);
  auto read = start_git(test::real_git(), {"--version"});
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind(), ErrorKind::Io);
  auto inherited = start_git(test::real_git(), {"--version"}, {.current_folder = GitRunOptions::CurrentFolder::inherited});
  ASSERT_TRUE(inherited) << inherited.error().text();
  EXPECT_THAT(inherited->out, StartsWith("git version "));
  EXPECT_TRUE(run_git(here, {"rev-parse", "--git-dir"})) << "a configured folder needs no current one";
}

// The repository root is the one git itself finds from the current
// directory, by its own rule; where git finds none, its words are the failure.
TEST(GitRunner, FindsTheRepositoryRootAsGitDoes) {
  GitSandbox repo;
  // A linked working tree needs a commit to check out, so this one has to come before the worktree
  // is added.
  repo.commit("first", 10);
  fs::create_directories(repo.work() / "a/b");
  repo.git_ok({"worktree", "add", "-q", "-b", "side", (repo.root() / "linked").string()});
  fs::create_directories(repo.work() / "a/inner");
  repo.git_ok({"init", "-q"}, repo.work() / "a/inner");
  fs::create_directories(repo.work() / "a/broken");
  // A .git file that points nowhere does not make git look further up: it stops with an error,
  // although a/broken lies inside a valid repository.
  std::ofstream(repo.work() / "a/broken/.git") << "gitdir: elsewhere\n";
  fs::create_directories(repo.root() / "plain");
  // With GIT_DIR set and no working tree named, git takes the current directory as the top, so
  // "plain" is expected there. A ceiling equal to the work folder keeps git from climbing into it,
  // so from a/b the search ends at a and finds nothing.
  struct Case {
    std::string name;
    fs::path cwd;
    std::string env_name, env_value;  // one variable set for the case ("" for none)
    std::optional<fs::path> top;      // none: git names no top folder
  };
  const std::vector<Case> cases = {
      {"a subfolder", repo.work() / "a/b", "", "", repo.work()},
      {"a linked working tree (a .git file)", repo.root() / "linked", "", "", repo.root() / "linked"},
      {"a nested repository", repo.work() / "a/inner", "", "", repo.work() / "a/inner"},
      {"GIT_DIR names the repository", repo.root() / "plain", "GIT_DIR", (repo.work() / ".git").string(),
       repo.root() / "plain"},
      {"above the ceiling", repo.work() / "a/b", "GIT_CEILING_DIRECTORIES", repo.work().string(), std::nullopt},
      {"a .git file naming no repository", repo.work() / "a/broken", "", "", std::nullopt},
      {"a bare repository", repo.origin(), "", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Optional, so that rows without a variable leave the environment untouched. It is set before
    // either git run below, since both have to see the same environment.
    std::optional<env::ScopedOverride> variable;
    if (!c.env_name.empty()) variable.emplace(c.env_name, c.env_value);
    ScopedCwd cwd(c.cwd);
    // Real git, asked directly from the same folder, is the yardstick: success or failure, path
    // and error text are all compared with what it says.
    auto said = repo.git({"rev-parse", "--show-toplevel"}, c.cwd);
    auto found = find_git_root(test::real_git());
    if (c.top) {
      ASSERT_TRUE(said.success()) << said.err;
      ASSERT_THAT(found, IsOk());
      // Canonical paths are compared with the table, because the temporary folder may be reached
      // through a symbolic link. The next check is stricter and wants the exact spelling git
      // printed, less its line break.
      EXPECT_EQ(fs::canonical(*found), fs::canonical(*c.top));
      EXPECT_EQ(found->string() + "\n", said.out);
    } else {
      ASSERT_FALSE(said.success());
      ASSERT_THAT(said.err, StartsWith("fatal: "));
      EXPECT_THAT(found, HasError(said.err));
    }
  }
}

TEST(GitArguments, OptionsThatRunOtherProgramsAreRefused) {
  // The rows cover the spellings git accepts for one option: the value attached or separate, long
  // names cut short (--upload, --exe), short options bundled (-qu, -ix, -qc), and global options
  // standing before the subcommand. Configuration keys are matched without regard to case, as in
  // core.SSHCOMMAND. Several subcommands are refused whatever their arguments.
  const std::vector<std::vector<std::string>> refused = {
      {"-c", "core.sshCommand=touch x", "fetch"}, {"-ccore.pager=x", "log"},
      {"--exec-path=/tmp", "status"},            {"--exec-path", "status"},
      {"--config-env=core.pager=X", "log"},      {"fetch", "--upload-pack=x", "origin"},
      {"fetch", "--upload-pack", "x"},           {"fetch", "--upload=x", "origin"},
      {"push", "--receive-pack=x", "origin"},    {"push", "--exec=x", "origin"},
      {"ls-remote", "-u", "x", "origin"},        {"clone", "-qu", "x", "a", "b"},
      {"-C", "sub", "fetch", "--upload-pack=x"},
      // Options and configuration that name a program.
      {"rebase", "--exec", "touch x", "main"},   {"rebase", "--exec=touch x"},
      {"rebase", "-x", "touch x"},               {"rebase", "-ix", "touch x"},
      {"rebase", "--exe=touch x"},
      {"clone", "--config=core.sshCommand=touch x", "a", "b"},
      {"clone", "--config", "core.sshCommand=touch x", "a", "b"},
      {"clone", "-c", "core.SSHCOMMAND=touch x", "a", "b"},
      {"clone", "-ccore.hooksPath=/tmp/hooks", "a", "b"},
      {"clone", "-qc", "filter.lfs.smudge=touch x", "a", "b"},
      {"clone", "--template=/tmp/evil", "a", "b"}, {"init", "--template", "/tmp/evil"},
      {"config", "alias.x", "!touch x"},         {"config", "--add", "alias.x", "!touch x"},
      {"config", "core.fsmonitor", "touch x"},   {"config", "set", "core.pager", "touch x"},
      {"config", "--global", "core.editor", "x"}, {"config", "diff.pdf.textconv", "x"},
      {"config", "include.path", "/tmp/evil"},   {"config", "includeIf.gitdir:/.path", "x"},
      {"config", "credential.helper", "x"},      {"config", "--rename-section", "foo", "alias"},
      {"config", "--edit"},                      {"config", "-e"},
      {"config", "edit"},                        {"config", "--file", "/tmp/x", "a.b", "c"},
      {"difftool", "-x", "touch x"},             {"mergetool"},
      {"grep", "--open-files-in-pager=touch x", "foo"}, {"grep", "-O", "foo"}, {"grep", "-Otouch", "foo"},
      {"status", "--help"},                      {"--help", "status"},
      {"commit", "-m", "x", "--help"},
      {"bisect", "run", "touch", "x"},           {"submodule", "foreach", "touch x"},
      {"filter-branch", "--tree-filter", "touch x"}, {"send-email", "x"},
  };
  for (const auto& args : refused) {
    auto r = check_git_arguments(args);
    EXPECT_FALSE(r.has_value()) << git_command_text(args);
  }
  // Four message shapes: an option is quoted as it was given, with its value if attached; a
  // subcommand by name; a configuration key without the value it was to get; and a separate value
  // such as the "x" after -x is left out.
  EXPECT_EQ(check_git_arguments({"fetch", "--upload-pack=x"}).error().text(), "option not allowed: --upload-pack=x");
  EXPECT_EQ(check_git_arguments({"difftool", "-x", "x"}).error().text(), "subcommand not allowed: difftool");
  EXPECT_EQ(check_git_arguments({"config", "alias.x", "!x"}).error().text(), "configuration not allowed: alias.x names a program");
  EXPECT_EQ(check_git_arguments({"rebase", "-x", "x"}).error().text(), "option not allowed: -x");
  // The same words are harmless in another role, so a plain text search would refuse too much.
  // After "--" they are paths, after -m they are message text, and in {"-C", "-c", "status"} the
  // -c is the folder that -C names. push -u sets the upstream, whereas ls-remote -u names a
  // program. Reading a key that names a program is allowed, and so is an empty list.
  const std::vector<std::vector<std::string>> allowed = {
      {},
      {"status", "--porcelain"},
      {"status", "--untracked-files=no"},
      {"log", "--", "-c", "--upload-pack=x"},
      {"push", "-u", "origin", "main"},
      {"-C", "-c", "status"},
      {"commit", "-m", "--exec=this is a message"},
      {"commit", "-m", "--help", "-m", "--upload-pack=x"},
      {"tag", "--message", "--help", "--", "v1"},
      {"config", "user.name", "Ada"},
      {"config", "--get", "alias.x"},
      {"config", "get", "core.editor"},
      {"config", "--list"},
      {"config", "user.email", "core.editor@example.invalid"},
      {"clone", "-c", "user.name=Ada", "a", "b"},
      {"rebase", "--empty=drop", "main"},
      {"grep", "-n", "foo"},
      {"tag", "-l"},
  };
  for (const auto& args : allowed) EXPECT_TRUE(check_git_arguments(args).has_value()) << git_command_text(args);
}

TEST(RefNames, FollowGitsRules) {
  // "@" is accepted inside a name, and bytes outside ASCII pass. The refused list has "@" alone
  // and "@{", which git reads as its own syntax.
  for (auto ok : {"v1", "v1.0.0", "release/2024-01", "a-b_c", "v1@x", "ünï"}) EXPECT_TRUE(is_valid_ref_name(ok)) << ok;
  // ".lock" and a leading dot are refused per path component, not just for the whole name:
  // "a/b.lock/c" and "a/.b" both fail.
  for (auto bad : {"", "-x", "--upload-pack=x", "a..b", "a b", "a~1", "a^", "a:b", "a?", "a*", "a[", "a\\b", "/a",
                   "a/", "a//b", "a.", ".a", "a/.b", "a.lock", "a/b.lock/c", "@", "a@{1}", "a\tb", "a\x7f"})
    EXPECT_FALSE(is_valid_ref_name(bad)) << bad;
  // The second argument says what kind of name it is and goes into the message unchanged.
  EXPECT_EQ(check_ref_name("-x", "tag").error().text(), "Invalid tag name: -x");
}

TEST(GitOutput, DecodesLossilyAndTrimsUnicodeWhiteSpace) {
  EXPECT_EQ(decode_lossy("ok \xC3\xA9"), "ok \xC3\xA9");
  // A lead byte with nothing after it gives one replacement character.
  EXPECT_EQ(decode_lossy("\xC3"), "\xEF\xBF\xBD");
  EXPECT_EQ(decode_lossy("a\xE2\x82z"), "a\xEF\xBF\xBDz");  // one replacement for the truncated sequence
  // The bytes would encode U+D800. After ED, a second byte of A0 is already out of range, so no
  // valid sequence has begun and each of the three bytes is replaced by itself, unlike the
  // truncated sequence above, which collapses into one.
  EXPECT_EQ(decode_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // no surrogates
  // Trimmed in front are U+00A0 and U+3000, at the end U+2028 along with the ASCII line breaks;
  // the blank between x and y stays.
  EXPECT_EQ(trim_white_space("\xC2\xA0\xE3\x80\x80 x y\n\r\xE2\x80\xA8"), "x y");
  EXPECT_EQ(trim_white_space("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");  // zero width space is no white space
}

// The two shapes of NUL-separated output, as git writes them: a `-z` listing,
// and records of a format's NUL-ended fields with a line break between them.
TEST(GitOutput, ReadsNulSeparatedListingsAndRecords) {
  using V = std::vector<std::string_view>;
  using namespace std::string_view_literals;
  // The sv suffix is needed: it keeps the literal's full length, where a plain char pointer would
  // end at the first NUL. The empty entry between the two adjacent NULs is dropped.
  EXPECT_EQ(nul_listing("a b\0\0sub/*.log\0"sv), (V{"a b", "sub/*.log"}));
  // A listing keeps a last entry that no NUL ends, whereas the records below drop such a rest.
  EXPECT_EQ(nul_listing("only\0last"sv), (V{"only", "last"}));
  EXPECT_EQ(nul_listing(""), V{});

  const auto end = NulAt::field_end, start = NulAt::field_start;
  // Results are one flat list, so a whole record is a run of as many entries as fields says. For
  // the row starting with "x" and three fields: "x" lies before the first NUL and is dropped, and
  // six pieces remain, which make two records, the last with an empty third field. The row after
  // it has two pieces where three are needed and yields nothing.
  struct Case {
    std::string_view out;
    std::size_t fields;
    NulAt nul;
    V read;
  } cases[] = {
      // tformat: a line break after every record, "|" and line breaks inside fields kept
      {"v1\0a|b\0\nv2\0x\ny\0\n"sv, 2, end, {"v1", "a|b", "v2", "x\ny"}},
      // format: line breaks only between records
      {"h1\0s1\0\nh2\0s2\0"sv, 2, end, {"h1", "s1", "h2", "s2"}},
      // a record cut short is left out, and so is a rest no NUL ends
      {"h1\0s1\0\nh2\0"sv, 2, end, {"h1", "s1"}},
      {"h1\0s1\0\nh2\0s2"sv, 2, end, {"h1", "s1"}},
      // NULs before the fields: the last one runs to the end (a summary git prints
      // after the format, none for an empty commit), nothing before the first NUL counts
      {"x\0h1\0a1\0 1 file changed\n\n\0h2\0a2\0"sv, 3, start, {"h1", "a1", " 1 file changed\n\n", "h2", "a2", ""}},
      {"\0h1\0a1"sv, 3, start, {}},
      {"", 4, end, {}},
      {"", 3, start, {}},
  };
  // The comparison takes the whole flat list, so a stray line break from between two records would
  // show up at the start of the next record's first field.
  for (const auto& c : cases) EXPECT_EQ(nul_records(c.out, c.fields, c.nul), c.read) << c.out;
}

TEST(GitTime, WritesTheFewestFractionDigits) {
  using namespace std::chrono;
  // A time on a whole second gets no fraction at all. Otherwise the digits come in groups of
  // three, as few as hold the value: 120 ms gives .120, 5 us gives .000005, 7 ns gives .000000007.
  UtcTime t = sys_days(year(2024) / 1 / 15) + hours(10) + minutes(30);
  EXPECT_EQ(rfc3339_utc(t, UtcSuffix::z), "2024-01-15T10:30:00Z");
  EXPECT_EQ(rfc3339_utc(t + milliseconds(120), UtcSuffix::offset), "2024-01-15T10:30:00.120+00:00");
  EXPECT_EQ(rfc3339_utc(t + microseconds(5), UtcSuffix::z), "2024-01-15T10:30:00.000005Z");
  EXPECT_EQ(rfc3339_utc(t + nanoseconds(7), UtcSuffix::z), "2024-01-15T10:30:00.000000007Z");
}

TEST(AheadBehind, ReadsRevListCounts) {
  process::FakeRunner fake;
  // Captured by reference: the loop changes it before each run, so one handler serves all rows.
  std::string counts;
  fake.set_handler([&](const process::Command& c) -> Result<process::Outcome> {
    // The branch name is asked first and then builds the range in the rev-list arguments, both
    // sides written as full ref names.
    if (c.args[0] == "branch") return process::exited(0, "main\n");
    EXPECT_EQ(c.args, (std::vector<std::string>{"rev-list", "--left-right", "--count",
                                                "refs/remotes/origin/main...refs/heads/main"}));
    return process::exited(0, counts);
  });
  SharedGitConfig config = test::git_through(fake);
  struct Case {
    std::string output;
    std::string expected;  // "ahead,behind" or the error text
  };
  // The remote stands left of the dots, so git prints behind first and the pair is turned round:
  // "2 5" becomes 5 ahead, 2 behind. Anything but two fields counts as 0,0 and is no error. With
  // two fields, both must be unsigned numbers, a leading plus allowed; 18446744073709551616 is
  // 2^64, one more than 64 bits hold.
  for (const auto& c : std::vector<Case>{
           {"2\t5\n", "5,2"},
           {"3", "0,0"},
           {"1 2 3", "0,0"},
           {"", "0,0"},
           {"+4 0", "0,4"},
           {"1 x", "Parse error: invalid digit found in string"},
           {"-1 0", "Parse error: invalid digit found in string"},
           {"18446744073709551616 0", "Parse error: number too large to fit in target type"},
       }) {
    // Has to be set before the call, since the handler reads it while the call runs.
    counts = c.output;
    auto r = ahead_behind_counts(config);
    std::string got = r ? std::to_string(r->first) + "," + std::to_string(r->second) : r.error().text();
    EXPECT_EQ(got, c.expected) << c.output;
  }
}

TEST(ComprehensiveStatus, SortsStatusLines) {
  process::FakeRunner fake([](const process::Command& c) -> Result<process::Outcome> {
    if (c.args[0] == "branch") return process::exited(0, "main\n");
    // The length is given because the text holds NULs. It counts 9 + 9 + 20 + 9 = 47 bytes, each
    // entry with its closing NUL, and has to be changed along with the text.
    if (c.args[0] == "status")
      return process::exited(0, std::string(" M a.txt\0 M b.txt\0?? docs/new file.md\0A  c.txt\0", 47));
    if (c.args[0] == "rev-list") return process::exited(0, "0\t1\n");
    // Reached by the read of the last commit. Its failure leaves last_commit empty and does not
    // fail the status as a whole, which is what a repository without commits needs.
    return process::exited(128, "", "fatal: no commits\n");
  });
  auto s = comprehensive_status(test::git_through(fake));
  ASSERT_TRUE(s.has_value()) << s.error().text();
  // The first line keeps its leading blank like the others.
  EXPECT_EQ(s->uncommitted_changes, (std::vector<std::string>{" M a.txt", " M b.txt", "A  c.txt"}));
  EXPECT_EQ(s->untracked_files, std::vector<std::string>{"docs/new file.md"});
  EXPECT_FALSE(s->is_clean);
  EXPECT_EQ(s->ahead_count, 1u);
  EXPECT_FALSE(s->last_commit.has_value());
  // rev-parse HEAD failed: the last-commit read made no further run.
  EXPECT_EQ(fake.calls().size(), 5u);
  // Compared as text, so the order of the members and the null for a missing commit are fixed too.
  EXPECT_EQ(halvo::json::to_text(*s),
            R"({"current_branch":"main","is_clean":false,"uncommitted_changes":[" M a.txt"," M b.txt","A  c.txt"],)"
            R"("untracked_files":["docs/new file.md"],"ahead_count":1,"behind_count":0,"last_commit":null})");
}

TEST_F(SharedGitCommands, AheadBehindAfterTwoUnpushedCommits) {
  repo.commit("first", 10);
  // The push creates refs/remotes/origin/main at the first commit. The two commits after it exist
  // locally alone, which gives 2 ahead and 0 behind.
  repo.git_ok({"push", "-q", "origin", "main"});
  repo.commit("second", 20);
  repo.commit("third", 30);
  ScopedCwd cwd(repo.work());
  EXPECT_EQ(commands.ok("shared_git_get_ahead_behind_counts"), "[2,0]");
  EXPECT_EQ(commands.ok("shared_git_get_current_branch"), "\"main\"");
  EXPECT_EQ(commands.ok("shared_git_execute_command", {{"args", {"rev-parse", "--abbrev-ref", "HEAD"}}}), "\"main\"");
  EXPECT_EQ(commands.ok("shared_git_execute_command", {{"args", {"status", "--porcelain"}}}), "\"\"");
  auto last = commands.ok_json("shared_git_get_last_commit");
  EXPECT_EQ(last["author"], "Ada Tester");
  EXPECT_EQ(last["email"], "ada@example.invalid");
  EXPECT_EQ(last["message"], "third");
  // The number given to commit() shows up as seconds after the start of 2024: 30 becomes 00:00:30.
  // Fixed times make the date comparable.
  EXPECT_EQ(last["date"], "2024-01-01 00:00:30 +0000");
  EXPECT_EQ(last["hash"].get<std::string>().size(), 40u);
  auto status = commands.ok_json("shared_git_get_comprehensive_status");
  EXPECT_EQ(status["ahead_count"], 2);
  EXPECT_EQ(status["is_clean"], true);
  EXPECT_EQ(status["last_commit"]["message"], "third");
  // The path is dumped as JSON, so that characters needing an escape are written the way the
  // command writes them.
  EXPECT_EQ(commands.ok("shared_git_get_remote_url"), Json(repo.origin().string()).dump());
}

TEST_F(SharedGitCommands, StatusKeepsTheCodeOfAFileChangedOnlyInTheWorkingTree) {
  repo.commit("first", 10);
  repo.git_ok({"push", "-q", "origin", "main"});
  // Changing a tracked file without staging it gives the code " M", whose first column is a blank.
  // That blank is the part easily lost.
  std::ofstream(repo.work() / "file.txt") << "changed\n";  // modified, not staged
  std::ofstream(repo.work() / "new.txt") << "new\n";
  ScopedCwd cwd(repo.work());
  auto status = commands.ok_json("shared_git_get_comprehensive_status");
  EXPECT_EQ(status["uncommitted_changes"], Json::array({" M file.txt"}));
  EXPECT_EQ(status["untracked_files"], Json::array({"new.txt"}));
  EXPECT_EQ(status["is_clean"], false);
  // The plain runner still answers the trimmed text.
  EXPECT_EQ(run_git(test::real_git(), {"status", "--porcelain"}).value(), "M file.txt\n?? new.txt");
  // The two runs differ by exactly that: trimming turns " M file.txt" into "M file.txt" and so
  // shifts the first line's columns. Code that reads the codes has to ask for the untrimmed text.
  EXPECT_EQ(run_git(test::real_git(), {"status", "--porcelain"}, {.trimmed = false}).value(), " M file.txt\n?? new.txt\n");
}

TEST_F(SharedGitCommands, FailuresCarryGitsOwnText) {
  ScopedCwd cwd(repo.work());
  // No commit yet: there is no origin/main to compare with.
  auto counts = commands.invoke("shared_git_get_ahead_behind_counts");
  ASSERT_FALSE(counts.has_value());
  EXPECT_THAT(counts, HasError(StartsWith("Git command 'git rev-list --left-right --count "
                                          "refs/remotes/origin/main...refs/heads/main' failed: ")));
  // An empty list is passed on to git, which prints its usage and fails; the text then shows "git
  // " with nothing behind it. A missing list, tested next, fails earlier with a message that names
  // the parameter.
  auto empty = commands.invoke("shared_git_execute_command", {{"args", Json::array()}});
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().text().rfind("Git command 'git ' failed: ", 0), 0u);
  auto missing = commands.invoke("shared_git_execute_command");
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().text().find("args"), std::string::npos);
}

TEST_F(SharedGitCommands, ExecuteCommandRefusesProgramOptionsAndRunsNothing) {
  repo.commit("first", 10);
  repo.git_ok({"push", "-q", "origin", "main"});
  ScopedCwd cwd(repo.work());
  // The options below would create this file if a program named in them were started, so its
  // absence is the proof; the error text alone would not show whether anything ran first.
  auto marker = repo.root() / "ran";
  auto r = commands.invoke(
      "shared_git_execute_command",
      {{"args", {"ls-remote", "--upload-pack=touch " + marker.string() + "; git-upload-pack", "origin"}}});
  ASSERT_FALSE(r.has_value());
  EXPECT_THAT(r, HasError(HasSubstr("failed: option not allowed: --upload-pack=")));
  auto c =
      commands.invoke("shared_git_execute_command", {{"args", {"-c", "core.pager=touch " + marker.string(), "log"}}});
  ASSERT_FALSE(c.has_value());
  EXPECT_FALSE(fs::exists(marker));

  // Each of these would run `touch` through git; none runs, and the
  // configuration is left as it was.
  repo.commit("second", 20);
  std::string touch = "touch " + marker.string();
  // Rows that write configuration would leave no marker at once, so the file is compared as a
  // whole before and after.
  auto config_before = test::read_file(repo.work() / ".git/config");
  const std::vector<std::vector<std::string>> runs = {
      {"rebase", "--exec", touch, "HEAD~1"},
      {"rebase", "-x", touch, "HEAD~1"},
      {"clone", "--config=core.sshCommand=" + touch, "ssh://example.invalid/x", (repo.root() / "c1").string()},
      {"clone", "--template=" + (repo.root() / "tpl").string(), repo.origin().string(), (repo.root() / "c2").string()},
      {"config", "alias.x", "!" + touch},
      {"config", "core.fsmonitor", touch},
      {"difftool", "-y", "-x", touch, "HEAD~1"},
      {"grep", "--open-files-in-pager=" + touch, "second"},
  };
  for (const auto& args : runs) {
    auto r = commands.invoke("shared_git_execute_command", {{"args", args}});
    EXPECT_FALSE(r.has_value()) << git_command_text(args);
    EXPECT_FALSE(fs::exists(marker)) << git_command_text(args);
  }
  EXPECT_EQ(test::read_file(repo.work() / ".git/config"), config_before);
  // A refused clone leaves no target folder behind either.
  EXPECT_FALSE(fs::exists(repo.root() / "c2"));
  // What the command is for still works.
  EXPECT_EQ(commands.ok("shared_git_execute_command", {{"args", {"config", "user.name", "Ada"}}}), "\"\"");
  EXPECT_EQ(commands.ok("shared_git_execute_command", {{"args", {"config", "--get", "user.name"}}}), "\"Ada\"");
}

TEST_F(SharedGitCommands, StalledRemotesEndAtTheTimeLimitOffTheSharedWorkers) {
  repo.commit("first", 10);
  ScopedCwd cwd(repo.work());
  {
    // Accepts connections and does not answer, so the call can end by the time limit alone. The
    // block ends this server and the 3 s limit before the second half sets up its own.
    testing::SilentServer stalled;
    env::ScopedOverride limit("HALVO_GIT_NETWORK_TIMEOUT_SECS", "3");
    auto begun = std::chrono::steady_clock::now();
    auto r = commands.invoke("git_test_remote_url", {{"url", stalled.url()}});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(), "Git command 'git ls-remote --exit-code " + stalled.url() + "' failed: timed out after 3 s");
    // A wide bound on purpose: it tells a working limit from a hang and leaves room for a slow
    // machine.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(30));
  }

  // More stalled calls than there are shared workers, held by the remote
  // until it hangs up (the time limit only bounds a hang): other work runs
  // on the shared workers while every one of them is still held.
  testing::SilentServer stalled;
  // Long enough not to fire while the test holds its calls, so that an early end below could not
  // be put down to the limit.
  env::ScopedOverride limit("HALVO_GIT_NETWORK_TIMEOUT_SECS", "600");
  // Has to match the size of the shared pool for the test to mean anything. With 8 hardware
  // threads it is 16, so 18 calls are started; hardware_concurrency() may answer 0, and then the
  // floor of 4 applies.
  const unsigned shared_workers = std::max(4u, std::thread::hardware_concurrency() * 2);
  std::vector<std::future<Result<std::string>>> calls;
  for (unsigned i = 0; i < shared_workers + 2; ++i)
    calls.push_back(commands.start("git_test_remote_url", {{"url", stalled.url()}}));
  // Waits until that many calls have really reached the remote. Without this, the other work might
  // run simply because the stalled calls had not begun.
  EXPECT_TRUE(stalled.wait_for_connections(shared_workers)) << "the stalled calls never reached the remote";
  // Shared with the task, which keeps its own reference: should the wait below give up, a task
  // that runs later still finds a living promise.
  auto ran = std::make_shared<std::promise<void>>();
  auto other = ran->get_future();
  EXPECT_THAT(shell::spawn([ran] { ran->set_value(); }), IsOk());
  EXPECT_EQ(other.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "other work never ran";
  // A wait of zero just asks for the state. Still pending here means that the other work ran
  // beside the held calls and not after them.
  for (auto& call : calls)
    EXPECT_EQ(call.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "ended before the remote hung up";
  // A remote that hangs up is one that cannot be reached.
  stalled.release();
  // A broken connection is an answer, "false", while the time limit in the first half was an
  // error; get() also waits for each call to finish before the test ends.
  for (auto& call : calls) EXPECT_THAT(call.get(), IsOkAndHolds("false"));
}

TEST_F(SharedGitCommands, AskpassProgramsAreNotRun) {
  test::HttpServer server;
  // The first request git makes to fetch refs over HTTP. The 401 with a Basic challenge makes git
  // look for credentials, the moment at which an askpass program would be started.
  server.on("GET", "/repo.git/info/refs", [](const test::RecordedRequest&, test::Reply& reply) {
    reply.status = 401;
    reply.headers.emplace_back("WWW-Authenticate", "Basic realm=\"x\"");
  });
  auto marker = repo.root() / "asked";
  auto script = repo.root() / "askpass.sh";
  // Leaves a marker when it runs and prints an answer, so a run would show in the file system even
  // if the login then failed.
  std::ofstream(script) << "#!/bin/sh\ntouch " << marker.string() << "\necho secret\n";
  fs::permissions(script, fs::perms::owner_all);
  env::ScopedOverride git_askpass("GIT_ASKPASS", script.string());
  env::ScopedOverride ssh_askpass("SSH_ASKPASS", script.string());
  // Asks ssh to use its askpass program even where no display is set, which removes one reason for
  // the script not to run.
  env::ScopedOverride require("SSH_ASKPASS_REQUIRE", "force");
  ScopedCwd cwd(repo.work());
  EXPECT_EQ(commands.ok("git_test_remote_url", {{"url", server.base_url() + "/repo.git"}}), "false");
  // Shows that git got as far as the server; otherwise the missing marker would prove nothing.
  EXPECT_FALSE(server.requests().empty());
  EXPECT_FALSE(fs::exists(marker));
}

// git has no terminal to ask on, and neither has the signing program it
// starts: an inherited GPG_TTY does not reach it.
TEST_F(SharedGitCommands, TheSigningProgramIsGivenNoTerminal) {
  repo.commit("first", 10);
  // A commit without an identity could fail before signing begins, and the program would then not
  // be started.
  repo.git_ok({"config", "user.name", "Ada Tester"});
  repo.git_ok({"config", "user.email", "ada@example.invalid"});
  const auto seen = repo.root() / "gpg-tty";
  const auto program = repo.root() / "gpg.sh";
  // The expansion without a colon prints "none" just when the variable is unset; set but empty it
  // would print a blank line. Exit 1 makes the signing fail, so no commit comes of it.
  std::ofstream(program) << "#!/bin/sh\necho \"${GPG_TTY-none}\" > '" << seen.string() << "'\nexit 1\n";
  fs::permissions(program, fs::perms::owner_all);
  repo.git_ok({"config", "gpg.program", program.string()});
  env::ScopedOverride tty("GPG_TTY", "/dev/pts/77");
  ScopedCwd cwd(repo.work());
  auto signed_commit =
      commands.invoke("shared_git_execute_command", {{"args", {"commit", "-S", "--allow-empty", "-m", "signed"}}});
  EXPECT_FALSE(signed_commit.has_value()) << "the signing program refused";
  std::ifstream in(seen);
  std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Read from the file the script wrote, which also proves that git started it: had it not run,
  // the text would be empty.
  EXPECT_EQ(said, "none\n");
}

TEST_F(SharedGitCommands, RepositoryInfoAndStatus) {
  repo.commit("first", 10);
  fs::create_directories(repo.work() / "sub");
  // Asked for a subfolder, the command answers the root of the repository around it.
  auto info = commands.ok_json("git_get_repository_info", {{"path", (repo.work() / "sub").string()}});
  EXPECT_EQ(fs::canonical(info["path"].get<std::string>()), fs::canonical(repo.work()));
  EXPECT_EQ(info["remote_url"], repo.origin().string());
  EXPECT_EQ(info["current_branch"], "main");
  EXPECT_EQ(info["is_git_repository"], true);
  EXPECT_TRUE(info["last_updated"].get<std::string>().ends_with("+00:00"));
  auto keys = std::vector<std::string>{};
  // Read into an ordered value because the default JSON object need not keep the order in which
  // members were written, and that order is what is checked here.
  auto ordered =
      commands.ok_json<json::OrderedValue>("shared_git_get_repository_info", {{"path", repo.work().string()}});
  for (auto& [k, v] : ordered.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "remote_url", "current_branch", "is_git_repository", "last_updated"}));

  auto plain = repo.root() / "plain";
  fs::create_directories(plain);
  EXPECT_EQ(commands.error("git_get_repository_info", {{"path", plain.string()}}), "Not a Git repository");
  // No repository where one was asked for: to a caller, NotFound.
  EXPECT_THAT(commands.invoke("git_get_repository_info", {{"path", plain.string()}}),
              HasError(ErrorKind::NotFound, "Not a Git repository"));
  // Validation answers "false" for a folder that does not exist instead of failing. Leaving out
  // the path is an error, though, while the info command at the end of this test falls back to the
  // current directory.
  EXPECT_EQ(commands.ok("shared_git_validate_repository", {{"path", (repo.root() / "nope").string()}}), "false");
  EXPECT_EQ(commands.ok("git_validate_repository", {{"path", repo.work().string()}}), "true");
  EXPECT_FALSE(commands.invoke("git_validate_repository").has_value());

  // Without an origin the information is still given, with a null address.
  repo.git_ok({"remote", "remove", "origin"});
  auto no_origin = commands.ok_json("git_get_repository_info", {{"path", repo.work().string()}});
  EXPECT_TRUE(no_origin["remote_url"].is_null());

  ScopedCwd cwd(plain);
  EXPECT_EQ(commands.ok("shared_git_get_remote_url"), "null");
  // The status command treats a folder outside any repository as a successful answer with
  // is_git_repository false; the info command, from the same folder, reports an error.
  EXPECT_EQ(
      commands.ok("git_get_status"),
      R"({"success":true,"message":"Git status retrieved successfully","data":{"is_git_repository":false,"message":"Not a Git repository"}})");
  EXPECT_EQ(commands.error("git_get_repository_info"), "Not a Git repository");
}

TEST_F(SharedGitCommands, TestRemoteUrl) {
  repo.commit("first", 10);
  // The push is needed for the "true" below: ls-remote is run with --exit-code, which fails for a
  // remote that has no refs.
  repo.git_ok({"push", "-q", "origin", "main"});
  ScopedCwd cwd(repo.work());
  EXPECT_EQ(commands.ok("shared_git_test_remote_url", {{"url", repo.origin().string()}}), "true");
  EXPECT_EQ(commands.ok("git_test_remote_url", {{"url", (repo.root() / "missing.git").string()}}), "false");
  // A text that looks like an option is answered like an unreachable remote, with "false" and no
  // error.
  EXPECT_EQ(commands.ok("git_test_remote_url", {{"url", "--upload-pack=touch x"}}), "false");
}

TEST_F(SharedGitCommands, ToolsCatalogue) {
  auto a = commands.ok("git_get_tools_info");
  EXPECT_EQ(a, commands.ok("git_get_tools_info"));
  // Compared byte by byte, so order counts: success, message and data come in that order, while
  // the tools and their fields are sorted by name. The icons are written as UTF-8 byte escapes to
  // keep the source plain ASCII.
  EXPECT_EQ(a,
            "{\"success\":true,\"message\":\"Git tools info retrieved\",\"data\":{"
            "\"branch\":{\"available\":true,\"description\":\"Git Branches verwalten\",\"icon\":\"\xF0\x9F\x8C\xBF\",\"name\":\"Branch Manager\"},"
            "\"build\":{\"available\":true,\"description\":\"Build-Prozesse verwalten\",\"icon\":\"\xF0\x9F\x94\xA8\",\"name\":\"Build Service\"},"
            "\"cleanup\":{\"available\":true,\"description\":\"Repository bereinigen und optimieren\",\"icon\":\"\xF0\x9F\xA7\xB9\",\"name\":\"Git Cleanup\"},"
            "\"release\":{\"available\":true,\"description\":\"Release-Prozesse verwalten\",\"icon\":\"\xF0\x9F\x9A\x80\",\"name\":\"Release Management\"},"
            "\"tags\":{\"available\":true,\"description\":\"Git Tags verwalten\",\"icon\":\"\xF0\x9F\x8F\xB7\xEF\xB8\x8F\",\"name\":\"Tag Manager\"}}}");
}

}  // namespace
}  // namespace halvo::git
