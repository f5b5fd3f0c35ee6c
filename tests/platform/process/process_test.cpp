/*
 * Starts real programs and shell scripts through system_runner() and compares the Outcome they
 * leave (output, exit code or signal, timeout and truncation flags) with what the script was
 * written to do. Many tests go through run_ok, which turns a runner error into a test failure;
 * those that expect a refusal or must first restore state call the runner directly. Tests about
 * leftover processes let the script print pids, parse them from the output and look them up in
 * /proc, so they need Linux. The shutdown test forks first, because its effect on a process cannot
 * be undone.
 */
#include "platform/process/process.h"

#include "platform/env/env.h"
#include "platform/http/http.h"
#include "testkit/http_server.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace halvo::process;

namespace {

using halvo::test::IsOk;
using halvo::test::TempDir;

// A runner error is recorded as a failure but does not stop the test: the caller goes on with a
// default Outcome. A non-zero exit, a signal or a timeout is no error here, so callers check for
// those themselves.
Outcome run_ok(const Command& c) {
  auto r = system_runner().run(c);
  EXPECT_THAT(r, IsOk());
  return r ? *r : Outcome{};
}

// Polls for up to about two seconds (200 rounds of 10 ms), so it suits processes that may still be
// on their way out. Use alive_now where the process must already have ended.
bool process_gone(pid_t pid) {
  // A reparented child may linger as a zombie for a moment before init reaps it.
  for (int i = 0; i < 200; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    // The /proc entry vanishes once a process is reaped, so a failed open means it is gone.
    if (!stat) return true;
    std::string line;
    std::getline(stat, line);
    // The command name stands in parentheses and may itself hold spaces or ')', so the search runs
    // from the right. The state letter follows two characters on: in "12 (a) b) Z 1" the last ')'
    // is at index 8 and the 'Z' at 10.
    auto close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

TEST(Process, ArgumentsReachTheProgramLiterally) {
  // printf reuses its format until the arguments run out, so the bars show where each argument
  // ended. Had a shell split the words, "a b" would have come out as "a|b|".
  Command c{.program = "printf", .args = {"%s|", "a b", "$(echo x)", "; rm -rf /", "*"}};
  auto o = run_ok(c);
  EXPECT_TRUE(o.success());
  EXPECT_EQ(o.out, "a b|$(echo x)|; rm -rf /|*|");
}

TEST(Process, BothPipesAreDrainedTogether) {
  // Two megabytes on stderr before anything on stdout: a reader that waits on
  // one pipe first would deadlock against a child blocked on the other.
  auto c = shell_command(
      "head -c 2000000 /dev/zero | tr '\\0' e >&2; head -c 3000000 /dev/zero | tr '\\0' o; "
      "head -c 1000 /dev/zero | tr '\\0' e >&2");
  auto o = run_ok(c);
  EXPECT_TRUE(o.success()) << o.describe();
  EXPECT_EQ(o.out.size(), 3000000u);
  // 2,000,000 bytes come before the stdout block and 1,000 after it; the late part shows that
  // stderr is still read once stdout has been filled.
  EXPECT_EQ(o.err.size(), 2001000u);
  EXPECT_EQ(o.out.find_first_not_of('o'), std::string::npos);
  EXPECT_FALSE(o.truncated);
}

TEST(Process, OutputLimitKeepsReadingButStopsKeeping) {
  auto c = shell_command("head -c 1000000 /dev/zero | tr '\\0' x; echo done >&2");
  // The child writes 1,000,000 bytes against a limit of 1000. If the runner stopped reading there
  // and held the pipe open, tr would block and the shell would never reach "echo done"; the
  // surplus has to be read and dropped.
  c.output_limit = 1000;
  auto o = run_ok(c);
  EXPECT_TRUE(o.success());
  EXPECT_EQ(o.out.size(), 1000u);
  EXPECT_TRUE(o.truncated);
  EXPECT_EQ(o.err, "done\n");
}

TEST(Process, TimeLimitKillsTheWholeGroup) {
  // The shell starts a grandchild that would hold the pipe for 30 s.
  auto c = shell_command("sleep 30 & echo $!; wait");
  // The shell waits for its sleep, so the limit is what ends this run. Output written before the
  // limit must still be returned, since the pid is parsed from it below.
  c.timeout = std::chrono::milliseconds(300);
  auto started = std::chrono::steady_clock::now();
  auto o = run_ok(c);
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_TRUE(o.timed_out);
  EXPECT_FALSE(o.success());
  EXPECT_EQ(o.describe(), "timed out");
  // Far above the 300 ms limit and far below the 30 s sleep: a slow machine passes, a call that
  // waited for the grandchild does not.
  EXPECT_LT(took, std::chrono::seconds(10));
  pid_t grandchild = std::stoi(o.out);
  EXPECT_TRUE(process_gone(grandchild)) << "grandchild " << grandchild << " still runs";
}

TEST(Process, TimeLimitHoldsWhenTheChildClosedItsOutput) {
  // exec without a command redirects the shell itself, so both pipes reach their end while the
  // child runs on. A runner that took the end of output for the end of the child, and then waited
  // without a deadline, would sit out the 30 s.
  auto c = shell_command("exec >&- 2>&-; sleep 30");
  c.timeout = std::chrono::milliseconds(200);
  auto o = run_ok(c);
  EXPECT_TRUE(o.timed_out);
}

TEST(Process, ExitCodeAndSignal) {
  auto o = run_ok(shell_command("echo out; echo err >&2; exit 3"));
  EXPECT_EQ(o.exit_code, 3);
  EXPECT_EQ(o.out, "out\n");
  EXPECT_EQ(o.err, "err\n");
  EXPECT_EQ(o.describe(), "exit code 3");
  // $$ is the shell's own pid, so the child dies from the signal instead of exiting: exit_code
  // stays empty and signal holds 15.
  auto k = run_ok(shell_command("kill -TERM $$"));
  EXPECT_FALSE(k.exit_code.has_value());
  EXPECT_EQ(k.signal, SIGTERM);
  EXPECT_EQ(k.describe(), "killed by signal 15");
}

TEST(Process, StdinIsEmptyAndCwdIsUsed) {
  TempDir dir;
  // cat copies stdin until it ends, so this run would hang on an open stdin that nobody writes to.
  auto o = run_ok(Command{.program = "cat"});
  EXPECT_TRUE(o.success());
  EXPECT_EQ(o.out, "");
  auto p = run_ok(Command{.program = "pwd", .cwd = dir.path()});
  // The temporary folder may lie behind a symbolic link while pwd reports the resolved path, so
  // the expected side is made canonical.
  EXPECT_EQ(p.out, fs::canonical(dir.path()).string() + "\n");
  auto missing = system_runner().run(Command{.program = "pwd", .cwd = dir.path() / "nope"});
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().text().find("Folder not found"), std::string::npos);
}

TEST(Process, ServiceKeysAreScrubbedUnlessPassed) {
  ::setenv("SUPABASE_KEY", "sb-secret", 1);
  ::setenv("OPENAI_API_KEY", "sk-secret", 1);
  ::setenv("VESSA_SIGNING_PRIVATE_KEY", "pk", 1);
  ::setenv("VESSA_SIGNING_PRIVATE_KEY_PASSWORD", "pw", 1);
  ::setenv("HALVO_PROCESS_TEST_PLAIN", "kept", 1);
  auto plain = run_ok(Command{.program = "env"});
  // The first two keys carry "secret" in their values, so one search covers both. The signing pair
  // is searched by name, which also catches a variable passed on with its value emptied.
  EXPECT_EQ(plain.out.find("secret"), std::string::npos) << plain.out;
  EXPECT_EQ(plain.out.find("VESSA_SIGNING"), std::string::npos);
  EXPECT_NE(plain.out.find("HALVO_PROCESS_TEST_PLAIN=kept\n"), std::string::npos);

  // Three settings against the default: pass_env lets a key through with its inherited value,
  // env_set supplies a value that survives the scrubbing and replaces the inherited one, and
  // env_unset removes a variable that would otherwise be passed on.
  auto passed = run_ok(Command{.program = "env",
                               .env_set = {{"HALVO_EXTRA", "1"}, {"OPENAI_API_KEY", "given"}},
                               .env_unset = {"HALVO_PROCESS_TEST_PLAIN"},
                               .pass_env = {"SUPABASE_KEY"}});
  EXPECT_NE(passed.out.find("SUPABASE_KEY=sb-secret\n"), std::string::npos);
  EXPECT_NE(passed.out.find("OPENAI_API_KEY=given\n"), std::string::npos);
  EXPECT_EQ(passed.out.find("sk-secret"), std::string::npos);
  EXPECT_NE(passed.out.find("HALVO_EXTRA=1\n"), std::string::npos);
  EXPECT_EQ(passed.out.find("HALVO_PROCESS_TEST_PLAIN"), std::string::npos);
  // Later tests in this process would inherit these variables. The checks above are EXPECTs, which
  // do not return early, so a failure still reaches this loop.
  for (auto name : {"SUPABASE_KEY", "OPENAI_API_KEY", "VESSA_SIGNING_PRIVATE_KEY",
                    "VESSA_SIGNING_PRIVATE_KEY_PASSWORD", "HALVO_PROCESS_TEST_PLAIN"})
    ::unsetenv(name);
}

TEST(Process, ProgramLookupOnPath) {
  TempDir dir;
  auto tool = dir.path() / "halvo-probe";
  {
    // The block closes the stream before the script is run: buffered text would be missing from
    // the file, and Linux refuses to execute a file that is open for writing.
    std::ofstream f(tool);
    f << "#!/bin/sh\necho probe \"$@\"\n";
  }
  fs::permissions(tool, fs::perms::owner_all);
  {
    std::ofstream f(dir.path() / "not-executable");
    f << "#!/bin/sh\n";
  }
  // The folder that does not exist comes first: it must be skipped and not end the search.
  std::string path_list = "/nonexistent:" + dir.path().string();
  EXPECT_EQ(find_program("halvo-probe", path_list), tool);
  EXPECT_EQ(find_program("not-executable", path_list), std::nullopt);
  EXPECT_EQ(find_program("halvo-probe", "/usr/bin"), std::nullopt);
  EXPECT_EQ(find_program(tool.string()), tool);

  // The child's PATH, when given, is where the program is looked up.
  auto o = run_ok(Command{.program = "halvo-probe", .args = {"x"}, .env_set = {{"PATH", path_list}}});
  EXPECT_EQ(o.out, "probe x\n");
  // A program that cannot be found is an error of the call, not an Outcome with exit code 127 as a
  // shell would give.
  auto missing = system_runner().run(Command{.program = "halvo-no-such-program"});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().text(), "Program not found: halvo-no-such-program");
}

TEST(Process, LinesArriveAsTheyAreWritten) {
  std::vector<std::pair<Stream, std::string>> lines;
  auto c = shell_command("echo one; echo two >&2; printf 'three'");
  // The line comes as a view, so it is copied to outlive the callback.
  c.on_line = [&](Stream s, std::string_view line) { lines.emplace_back(s, std::string(line)); };
  auto o = run_ok(c);
  // The last line has no newline: on_line still reports it, and out keeps it without one added.
  EXPECT_EQ(o.out, "one\nthree");
  std::vector<std::pair<Stream, std::string>> want = {
      {Stream::out, "one"}, {Stream::err, "two"}, {Stream::out, "three"}};
  // Order between the two streams is not fixed; compare as sets.
  std::sort(lines.begin(), lines.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(lines, want);
}

TEST(Process, FakeRunnerRecordsAndAnswers) {
  FakeRunner fake([](const Command& c) -> halvo::Result<Outcome> {
    if (c.program == "git") return exited(0, "ok\n");
    return halvo::fail("Program not found: " + c.program);
  });
  Runner& runner = fake;
  EXPECT_EQ(runner.run(Command{.program = "git", .args = {"status"}})->out, "ok\n");
  EXPECT_FALSE(runner.run(Command{.program = "npm"}).has_value());
  auto calls = fake.calls();
  // The refused npm run is recorded as well, hence two calls.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args, std::vector<std::string>{"status"});
}

TEST(Process, OverlayReachesTheChildAndItsLookup) {
  TempDir dir;
  auto tool = dir.path() / "halvo-overlay-probe";
  {
    std::ofstream f(tool);
    f << "#!/bin/sh\necho \"$HALVO_OVERLAY_VALUE\"\n";
  }
  fs::permissions(tool, fs::perms::owner_all);
  halvo::env::ScopedOverride value("HALVO_OVERLAY_VALUE", "from-overlay");
  // The lookup must follow the overlay, as the command sets no PATH of its own. The system folders
  // stay in the list because env is looked up through the same overlay below.
  halvo::env::ScopedOverride path("PATH", dir.path().string() + ":/usr/bin:/bin");
  auto o = run_ok(Command{.program = "halvo-overlay-probe"});
  EXPECT_EQ(o.out, "from-overlay\n");
  // Scrubbing must cover overlay values too, not just the variables of the real environment.
  halvo::env::ScopedOverride hidden("SUPABASE_KEY", "overlay-secret");
  auto e = run_ok(Command{.program = "env"});
  EXPECT_EQ(e.out.find("overlay-secret"), std::string::npos);
}

TEST(Process, ChildHasNoTerminalAndARelativeProgramStillRuns) {
  TempDir dir;
  fs::create_directories(dir.path() / "elsewhere");
  {
    std::ofstream f(dir.path() / "tool.sh");
    f << "#!/bin/sh\necho ran in \"$(pwd)\"\n";
  }
  fs::permissions(dir.path() / "tool.sh", fs::perms::owner_all);
  auto old = fs::current_path();
  fs::current_path(dir.path());
  // "./tool.sh" is meant relative to the caller's folder, not to cwd: "elsewhere" is empty, so
  // resolving it after the change of folder would find nothing.
  auto o = system_runner().run(Command{.program = "./tool.sh", .cwd = dir.path() / "elsewhere"});
  // Restored before the assertion, which returns from the test on failure and would leave later
  // tests in a folder that TempDir removes.
  fs::current_path(old);
  ASSERT_THAT(o, IsOk());
  EXPECT_EQ(o->out, "ran in " + fs::canonical(dir.path() / "elsewhere").string() + "\n");
  // Opening the terminal fails: the child is in a session of its own.
  auto tty = run_ok(shell_command("(exec 3</dev/tty) 2>/dev/null && echo has-tty || echo no-tty"));
  // The redirection runs in a subshell because a failed redirection on exec ends a non-interactive
  // shell; this way only the subshell ends and the "||" branch still prints.
  EXPECT_EQ(tty.out, "no-tty\n");
}

TEST(Process, ADescendantHoldingThePipeDoesNotKeepTheCallWaiting) {
  // The shell ends at once; the sleep it leaves behind keeps both pipes open.
  auto started = std::chrono::steady_clock::now();
  auto o = run_ok(shell_command("sleep 30 & echo $!"));
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_TRUE(o.success());
  EXPECT_LT(took, std::chrono::seconds(10));
  ASSERT_FALSE(o.out.empty());
  // Only the waiting time is tested here. The kill makes the next check hold whether or not the
  // call already ended the sleep.
  pid_t orphan = std::stoi(o.out);
  ::kill(orphan, SIGKILL);
  EXPECT_TRUE(process_gone(orphan));
}

namespace {

// Alive now, not in a moment: a zombie counts as gone.
bool alive_now(pid_t pid) {
  // One look without waiting, so it can show that a process had ended by the time a call returned.
  // A stat line that cannot be parsed counts as alive, so a misread fails the checks that expect
  // an end instead of passing them.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!stat || !std::getline(stat, line)) return false;
  auto close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || (line[close + 2] != 'Z' && line[close + 2] != 'X');
}

// Reads numbers separated by white space and stops at the first thing that is not one: "12\n34\n"
// gives 12 and 34, empty text an empty list.
std::vector<pid_t> pids_in(const std::string& text) {
  std::vector<pid_t> pids;
  std::istringstream in(text);
  for (long p; in >> p;) pids.push_back(static_cast<pid_t>(p));
  return pids;
}

}  // namespace

TEST(Process, TimeLimitEndsEveryDescendantBeforeTheCallAnswers) {
  // Each script prints the numbers of what it started, then ignores TERM and waits.
  struct Case {
    const char* name;
    const char* script;
    // How many pids the script prints on stdout, one to a line; a smaller count means the limit
    // struck before everything was started.
    std::size_t started;
  };
  // The first script prints three sleeps and its own $$, which makes 4; in the third, two pids
  // come from the inner shell and one from the outer. Ignoring TERM is inherited by what the shell
  // starts, so TERM does not end the sleeps either. setsid moves a process out of the group, where
  // a signal to the group alone would miss it.
  const std::vector<Case> cases = {
      {"three children in the group",
       "trap '' TERM; for i in 1 2 3; do sleep 600 & echo $!; done; echo $$; wait", 4},
      {"a child in a session of its own",
       "trap '' TERM; setsid sleep 600 & echo $!; sleep 600 & echo $!; echo $$; wait", 3},
      {"a grandchild below a new session",
       "trap '' TERM; setsid sh -c 'sleep 600 & echo $!; echo $$; wait' & sleep 600 & echo $!; wait", 3},
  };
  for (const auto& k : cases) {
    std::atomic<std::size_t> printed{0};
    auto c = shell_command(k.script);
    c.timeout = std::chrono::milliseconds(1500);
    // The comparison adds 1 for a line on stdout and 0 for one on stderr.
    c.on_line = [&](Stream s, std::string_view) { printed += s == Stream::out; };
    auto o = run_ok(c);
    EXPECT_TRUE(o.timed_out) << k.name;
    ASSERT_EQ(printed.load(), k.started) << k.name << ": " << o.out;
    // alive_now and not process_gone: these must have ended when run returns, not shortly
    // afterwards.
    for (pid_t p : pids_in(o.out)) EXPECT_FALSE(alive_now(p)) << k.name << ": " << p << " still runs";
  }
}

TEST(Process, WhatTheChildLeavesInItsGroupEndsWithTheCall) {
  auto o = run_ok(shell_command("sleep 30 & echo $!"));
  ASSERT_EQ(pids_in(o.out).size(), 1u);
  EXPECT_FALSE(alive_now(pids_in(o.out)[0]));

  // A helper that hands its work to a background process keeps it.
  auto c = shell_command("sleep 30 & echo $!");
  // With keep_group the sleep outlives the call, so the test has to kill it itself.
  c.keep_group = true;
  o = run_ok(c);
  ASSERT_EQ(pids_in(o.out).size(), 1u);
  pid_t kept = pids_in(o.out)[0];
  EXPECT_TRUE(alive_now(kept));
  ::kill(kept, SIGKILL);
}

TEST(Process, EndingTheInstanceEndsRunningChildrenAndRefusesNewOnes) {
  TempDir dir;
  const auto started_file = dir.path() / "started";
  // In a process of its own: the refusal lasts until that process ends.
  pid_t tester = ::fork();
  ASSERT_GE(tester, 0);
  // Failures recorded by gtest in the forked process would not reach the parent, so the checks
  // there are reported through the exit code.
  if (tester == 0) {
    Outcome seen;
    // run blocks until its child ends, so it gets a thread of its own while this one calls
    // end_all_children.
    std::thread call([&] {
      auto r = system_runner().run(
          shell_command("trap '' TERM; setsid sleep 600 & echo $! > '" + started_file.string() + "'; sleep 600; wait"));
      if (r) seen = *r;
    });
    for (int i = 0; i < 1000 && !fs::exists(started_file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The shell's redirection creates the file before echo has written the pid; the pause leaves
    // time for the number to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(started_file);
    pid_t escaped = 0;
    in >> escaped;
    auto t0 = std::chrono::steady_clock::now();
    end_all_children();
    // The join orders the other thread's write to seen before the reads below.
    call.join();
    auto took = std::chrono::steady_clock::now() - t0;
    // Each check owns one bit, so several failures show together: 10 is 2 + 8, not killed and the
    // escaped child still running. The sum is at most 63 and fits the eight bits an exit status
    // keeps.
    int code = 0;
    if (escaped <= 0) code |= 1;
    if (seen.signal != SIGKILL) code |= 2;
    if (took > std::chrono::seconds(5)) code |= 4;
    // The escaped child gets up to about a second to disappear, a looser demand than the one after
    // a time limit.
    for (int i = 0; i < 100 && alive_now(escaped); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (alive_now(escaped)) code |= 8;
    auto later = system_runner().run(shell_command("true"));
    if (later || later.error().text() != "The application is ending") code |= 16;
    if (running_children() != 0) code |= 32;
    // Leaves without the exit handlers and static destructors copied from the parent; returning
    // would go on with the remaining tests in a second process.
    std::_Exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(tester, &status, 0), tester);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1 no child, 2 not killed, 4 slow, 8 escaped child runs, 16 started later, "
                                       "32 still listed";
}

TEST(Process, OutputThroughAFileIsWholeWhereAPipeIsCut) {
  if (!find_program("node")) GTEST_SKIP() << "node is not installed";
  // node ends its process before a pipe has taken a large write.
  const std::size_t size = 1 << 20;
  Command c{.program = "node",
            .args = {"-e", "process.stdout.write('x'.repeat(" + std::to_string(size) + ") + '\\nlast'); process.exit(0)"},
            .timeout = std::chrono::seconds(60)};
  auto piped = run_ok(c);
  EXPECT_LT(piped.out.size(), size) << "node no longer cuts piped output: the case shows nothing";

  std::vector<std::string> lines;
  c.out_through_file = true;
  c.on_line = [&](Stream s, std::string_view l) {
    // Four characters are enough to tell the lines apart, and they keep a megabyte of x out of a
    // failure message.
    if (s == Stream::out) lines.emplace_back(l.substr(0, 4));
  };
  auto whole = run_ok(c);
  EXPECT_TRUE(whole.success());
  // The newline and "last" add five bytes: 1,048,576 + 5 = 1,048,581.
  EXPECT_EQ(whole.out.size(), size + 5);
  EXPECT_EQ(lines, (std::vector<std::string>{"xxxx", "last"}));

  // The output limit holds there too.
  c.on_line = {};
  // out_through_file is still set from above, so this run tests the limit on output collected
  // through the file.
  c.output_limit = 1000;
  auto limited = run_ok(c);
  EXPECT_EQ(limited.out.size(), 1000u);
  EXPECT_TRUE(limited.truncated);
}

// A child holds only the standard descriptors, whatever the application has
// open: the HTTP client's kept connections and its lanes' wake-up socket
// pairs, a socket pair and a file opened without close-on-exec. A program
// that outlives its call (a git that waits on a remote) would keep them.
TEST(Process, AChildInheritsNoDescriptorButTheStandardOnes) {
  halvo::test::HttpServer server;
  server.on("GET", "/x", 200, "{}");
  ASSERT_TRUE(halvo::http::curl_client()->send(halvo::http::Request::get(server.base_url() + "/x")));
  const int stray = ::open("/dev/null", O_RDONLY);
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ASSERT_GE(stray, 0);

  TempDir dir;
  // A program that lists what it holds, as a `git` first on PATH would.
  auto lister = dir.path() / "git";
  {
    std::ofstream f(lister);
    // exec replaces the shell with ls, so /proc/self/fd shows what the started program holds, plus
    // the descriptor ls opens to read the folder.
    f << "#!/bin/sh\nexec ls -l /proc/self/fd\n";
  }
  fs::permissions(lister, fs::perms::owner_all);
  std::set<std::string> held;
  // Both ways of collecting output are tried, as a file opened for the output must not stay behind
  // under a number of its own either.
  for (bool through_file : {false, true}) {
    auto o = run_ok(Command{.program = "git",
                            .env_set = {{"PATH", dir.str() + ":/usr/bin:/bin"}},
                            .timeout = std::chrono::seconds(30),
                            .out_through_file = through_file});
    EXPECT_TRUE(o.success()) << o.err;
    // "lr-x------ 1 u u 64 Jan 1 00:00 3 -> /proc/9/fd": ls's own reading of the folder left out.
    std::istringstream lines(o.out);
    held.clear();
    for (std::string line; std::getline(lines, line);) {
      const auto arrow = line.find(" -> ");
      // The "total" line that ls prints first has no arrow.
      if (arrow == std::string::npos) continue;
      const std::string target = line.substr(arrow + 4);
      if (target.starts_with("/proc/") && target.ends_with("/fd")) continue;
      // The number is the word before the arrow. With the space before it at p, a one-digit number
      // puts the arrow at p + 2, and the length is (p + 2) - p - 1 = 1.
      held.insert(line.substr(line.rfind(' ', arrow - 1) + 1, arrow - line.rfind(' ', arrow - 1) - 1));
    }
    EXPECT_EQ(held, (std::set<std::string>{"0", "1", "2"})) << (through_file ? "output through a file" : "piped");
  }
  ::close(stray);
  ::close(pair[0]);
  ::close(pair[1]);
}

// The application ignores SIGPIPE and SIGXFSZ for itself; a child started with a signal
// ignored would inherit that across exec, so each one starts with the defaults: a tool
// that writes past the file-size limit ends as it would from a shell.
TEST(Process, AChildStartsWithTheSignalsTheApplicationIgnoresAtTheirDefault) {
  struct Ignored {
    int signal;
    sighandler_t before;
  } ignored[] = {{SIGPIPE, nullptr}, {SIGXFSZ, nullptr}};
  // signal returns the former handler, which is kept for the restore. Both signals must be ignored
  // while the child is started, or the test would show nothing.
  for (auto& i : ignored) i.before = ::signal(i.signal, SIG_IGN);
  auto status = system_runner().run(Command{.program = "grep", .args = {"^SigIgn:", "/proc/self/status"}});
  // Restored before the assertions, since a failed one returns from the test.
  for (const auto& i : ignored) ::signal(i.signal, i.before);
  ASSERT_THAT(status, IsOk());
  ASSERT_EQ(status->out.rfind("SigIgn:", 0), 0u) << status->out;
  // Position 7 is just past "SigIgn:"; stoull skips the white space that follows and reads the
  // mask as hexadecimal.
  const unsigned long long mask = std::stoull(status->out.substr(7), nullptr, 16);
  // Bit n - 1 stands for signal n: SIGPIPE, 13 on Linux, is bit 12, or 0x1000.
  for (const auto& i : ignored) EXPECT_EQ(mask & (1ull << (i.signal - 1)), 0u) << "signal " << i.signal;
}
