// The `halvo` program as the user runs it: start-up lines, the bridge socket,
// `halvo invoke`, `halvo events`, a second start with a deep link, exit codes.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/shell/bridge.h"
#include "testkit/fifo.h"
#include "testkit/frame_connection.h"
#include "testkit/pinned_listing.h"
#include "testkit/result_matchers.h"
#include "testkit/sanitizer.h"
#include "testkit/silent_server.h"
#include "testkit/temp.h"
#include "testkit_paths.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using halvo::test::IsOk;

const fs::path kBinary = fs::path(HALVO_BINARY_DIR) / "bin" / "halvo";
// The longest a call may take, a bound for a hang only: arguments and answers
// of 64 MiB take their time under a sanitizer, and a 64 MiB argument of bytes
// (a frame of 128 MiB of hex digits) through an instance under
// ThreadSanitizer took over two minutes on two cores that were busy with
// other work.
constexpr auto kCallLimit = std::chrono::seconds(120);
constexpr auto kLongCallLimit = std::chrono::seconds(600);

class Child {
 public:
  // Standard input from `in`; in the folder `cwd` (empty: this one).
  Child(const std::vector<std::string>& args, const fs::path& out, const fs::path& err,
        const fs::path& in = "/dev/null", const fs::path& cwd = {}) {
    std::vector<char*> argv;
    std::string program = kBinary.string();
    argv.push_back(program.data());
    std::vector<std::string> copy(args);
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // Under a file-size limit (RLIMIT_FSIZE) of `bytes` with SIGXFSZ at its default, as a shell
  // with `ulimit -f` starts it; the limit binds the child alone, not this test.
  struct FileSizeLimit {
    rlim_t bytes;
  };
  Child(FileSizeLimit limit, const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
    std::string program = kBinary.string();
    std::vector<std::string> copy(args);
    std::vector<char*> argv{program.data()};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ != 0) return;
    // Only calls that are safe between fork and exec.
    rlimit bound{limit.bytes, limit.bytes};
    int in_fd = ::open("/dev/null", O_RDONLY);
    int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || ::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 ||
        ::dup2(err_fd, 2) < 0 || ::setrlimit(RLIMIT_FSIZE, &bound) != 0 || ::signal(SIGXFSZ, SIG_DFL) == SIG_ERR)
      ::_exit(127);
    ::execve(program.c_str(), argv.data(), environ);
    ::_exit(127);
  }
  ~Child() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  void signal(int sig) { ::kill(pid_, sig); }
  pid_t pid() const { return pid_; }
  // The exit code (128 + the signal that ended it), or none when the child is
  // still running after `limit` (generous: a busy machine is slow).
  std::optional<int> wait(std::chrono::milliseconds limit = 120s) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!status_) {
      int st = 0;
      pid_t r = ::waitpid(pid_, &st, WNOHANG);
      if (r == pid_) {
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        break;
      }
      if (std::chrono::steady_clock::now() > until) return std::nullopt;
      std::this_thread::sleep_for(5ms);
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

std::vector<std::string> lines_of(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class AppProcess : public ::testing::Test {
 protected:
  // Every instance the tests start checks that each answer is one line of JSON.
  halvo::test::ScopedEnv checked{"HALVO_CHECK_ANSWERS", "1"};
  halvo::test::ScopedDataDirs dirs;
  halvo::test::TempDir out{"halvo-out"};
  int runs = 0;

  void SetUp() override {
    if (!fs::exists(kBinary)) GTEST_SKIP() << "build the halvo binary first";
  }

  struct Run {
    int code;
    std::vector<std::string> out, err;
  };
  Run run(const std::vector<std::string>& args, const fs::path& in = "/dev/null", const fs::path& cwd = {},
          std::chrono::seconds limit = kCallLimit) {
    auto o = out / ("run" + std::to_string(++runs) + ".out"), e = out / ("run" + std::to_string(runs) + ".err");
    Child c(args, o, e, in, cwd);
    auto code = c.wait(limit);
    return {code.value_or(-1), lines_of(o), lines_of(e)};
  }
  // The bytes a call printed on standard output, and its exit code.
  std::pair<int, std::string> output_of(const std::vector<std::string>& args, const fs::path& cwd) {
    auto o = out / ("run" + std::to_string(++runs) + ".out"), e = out / ("run" + std::to_string(runs) + ".err");
    Child c(args, o, e, "/dev/null", cwd);
    auto code = c.wait(kCallLimit);
    return {code.value_or(-1), halvo::test::read_file(o)};
  }
  // Waits until `file` holds a line equal to `line` (a generous bound: an
  // instance under a sanitizer on a busy machine starts slowly).
  static bool wait_for_line(const fs::path& file, const std::string& line) {
    auto until = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < until) {
      for (auto& l : lines_of(file))
        if (l == line) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
};

// The same calls answered in-process (no instance) and by the front through a
// running instance: the same output, the same exit code.
TEST_F(AppProcess, InvokeAnswersAlikeInProcessAndThroughTheRunningInstance) {
  const std::vector<std::vector<std::string>> calls{
      {"invoke", "validate_version", R"({"version":"1.2.3"})"},
      {"invoke", "validate_version", R"({"version":"1.2"})"},
      {"invoke", "validate_version", "[]"},
      {"invoke", "no_such_command", "{}"},
      {"invoke", "is_tracking_active", "{not json"},
      {"invoke", "is_tracking_active", R"({"a":1,"a":2})"},
      {"invoke", "validate_version", std::string(200, '[') + std::string(200, ']')},
      {"invoke", "validate_version", "\"\\ud800\""},
      {"invoke", "is_tracking_active", "--bytes", "raw"},
  };
  std::vector<Run> alone;
  for (const auto& c : calls) alone.push_back(run(c));

  auto app_out = out / "app.out", app_err = out / "app.err";
  Child app({}, app_out, app_err);
  ASSERT_TRUE(wait_for_line(app_out, "✅ Log Event Handler initialized")) << halvo::test::read_file(app_err);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    auto r = run(calls[i]);
    EXPECT_EQ(r.code, alone[i].code) << calls[i][2];
    EXPECT_EQ(r.out, alone[i].out) << calls[i][2];
    EXPECT_EQ(r.err, alone[i].err) << calls[i][2];
  }
  EXPECT_EQ(alone[0].out, (std::vector<std::string>{R"({"success":true,"data":true,"error":null})"}));
  EXPECT_EQ(alone[4].code, 2);
  EXPECT_EQ(run({"exit"}).code, 0);
  EXPECT_EQ(app.wait(), 0);
}

// A save that would grow a file past the file-size limit (`ulimit -f`) fails with "File too
// large" and the command answers that error, whether it runs in-process or in a running instance
// started under the limit; neither process ends by SIGXFSZ, and the store file is left as it was.
TEST_F(AppProcess, ASavePastTheFileSizeLimitAnswersItsErrorAndTheProcessGoesOn) {
  constexpr rlim_t kLimit = 8 * 1024;
  const std::string argument = R"({"url":"postgres://u@h/)" + std::string(20000, 'x') + R"("})";
  const fs::path store = dirs.data() / "halvo_supabase_store.json";
  auto refused = [&](const std::vector<std::string>& err) {
    return err.size() == 1 && err[0].find("Cannot write " + store.string() + ": File too large") != std::string::npos;
  };

  Child alone(Child::FileSizeLimit{kLimit}, {"invoke", "set_database_url", argument}, out / "alone.out",
              out / "alone.err");
  EXPECT_EQ(alone.wait(), 1);
  EXPECT_TRUE(refused(lines_of(out / "alone.err"))) << halvo::test::read_file(out / "alone.err");
  EXPECT_EQ(lines_of(out / "alone.out"), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(store));

  auto app_out = out / "app.out", app_err = out / "app.err";
  Child app(Child::FileSizeLimit{kLimit}, {}, app_out, app_err);
  ASSERT_TRUE(wait_for_line(app_out, "✅ Log Event Handler initialized")) << halvo::test::read_file(app_err);
  auto r = run({"invoke", "set_database_url", argument});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(refused(r.err)) << testing::PrintToString(r.err);
  EXPECT_FALSE(fs::exists(store));
  // The instance lives on and saves what fits.
  EXPECT_EQ(run({"invoke", "set_database_url", R"({"url":"postgres://u@h/db"})"}).code, 0);
  EXPECT_EQ(run({"invoke", "get_database_url_cmd"}).out, std::vector<std::string>{R"("postgres://u@h/db")"});
  EXPECT_EQ(run({"exit"}).code, 0);
  EXPECT_EQ(app.wait(), 0);
}

TEST_F(AppProcess, InvokesInProcessWithoutARunningInstance) {
  auto r = run({"invoke", "is_tracking_active"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, (std::vector<std::string>{"false"}));
  r = run({"invoke", "no_such_command", "{}"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, (std::vector<std::string>{"command no_such_command not found"}));
  r = run({"invoke", "is_tracking_active", "{not json"});
  EXPECT_EQ(r.code, 2);
  r = run({"commands", "--json"});
  EXPECT_EQ(r.code, 0);
  ASSERT_EQ(r.out.size(), 1u);
  EXPECT_EQ(halvo::json::Value::parse(r.out[0]).size(), halvo::test::pinned_command_counts().all);
  r = run({"--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(r.out.empty());
}

// With a stored database address whose server takes the connection and never
// answers (a VPN not yet up), a call that needs no database answers at once,
// in-process (which does not connect at all) and through a running instance
// (which connects on a worker meanwhile); a call that needs the database
// waits for the attempts and, once they fail, answers the pool's text.
TEST_F(AppProcess, ADatabaseThatDoesNotAnswerHoldsUpOnlyTheCallsThatNeedIt) {
  halvo::test::SilentServer silent;
  fs::create_directories(dirs.data());
  // No time limit of the client's own: only the server's answer would end the wait.
  std::ofstream(dirs.data() / "halvo_supabase_store.json")
      << R"({"DATABASE_URL":"postgres://u@127.0.0.1:)" << silent.port() << R"(/db?connect_timeout=0"})";

  auto r = run({"invoke", "get_birthdate"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, (std::vector<std::string>{"null"}));
  EXPECT_EQ(silent.connections(), 0u) << "a call that needs no database does not connect";

  auto app_out = out / "app.out", app_err = out / "app.err";
  Child app({}, app_out, app_err);
  ASSERT_TRUE(silent.wait_for_connections(1)) << "the instance connects on its own";
  ASSERT_TRUE(wait_for_line(app_out, "✅ Log Event Handler initialized")) << halvo::test::read_file(app_err);
  r = run({"invoke", "get_birthdate"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, (std::vector<std::string>{"null"}));
  EXPECT_EQ(run({"window"}).code, 0);
  EXPECT_EQ(silent.connections(), 1u) << "the pool's first attempt is still waiting";

  // The server goes away: the attempt ends, the next two are refused.
  silent.release();
  r = run({"invoke", "get_json_config_cmd"});
  EXPECT_EQ(r.code, 1);
  const std::string failed = "DB Pool error: DB-Pool ist nicht initialisiert. Bitte init_pg_pool_from_store() "
                             "aufrufen. Letzter Fehler: ❌ DB-Verbindung fehlgeschlagen: ";
  ASSERT_EQ(r.err.size(), 1u);
  EXPECT_TRUE(r.err[0].starts_with(failed)) << r.err[0];
  EXPECT_NE(r.err[0].find("Connection refused"), std::string::npos) << r.err[0];
  EXPECT_EQ(run({"exit"}).code, 0);
  EXPECT_EQ(app.wait(), 0);
  auto lines = lines_of(app_out);
  auto reported = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.starts_with("❌ Database connection pool initialization failed: ❌ DB-Verbindung fehlgeschlagen: ");
  });
  ASSERT_NE(reported, lines.end());
  ASSERT_NE(reported + 1, lines.end());
  EXPECT_EQ(*(reported + 1), "✅ Database initialization completed");

  // In-process, a call that needs the database tries to connect and says why it could not.
  r = run({"invoke", "get_json_config_cmd"});
  EXPECT_EQ(r.code, 1);
  ASSERT_EQ(r.err.size(), 1u);
  EXPECT_TRUE(r.err[0].starts_with(failed)) << r.err[0];
}

// What the front end relies on: every command's name, subsystem number and
// name, mode and parameters, in the listing's order, byte for byte as pinned
// in tests/fixtures/command_listing (the JSON listing and the text one).
TEST_F(AppProcess, CommandListingsAreAsPinned) {
  const fs::path pinned = halvo::test::pinned_listing_dir();
  const std::vector<std::pair<std::vector<std::string>, std::string>> listings{
      {{"commands", "--json"}, "commands.json"},
      {{"commands"}, "commands.txt"},
  };
  for (const auto& [args, file] : listings) {
    auto [code, text] = output_of(args, {});
    EXPECT_EQ(code, 0) << file;
    const std::string expected = halvo::test::read_file(pinned / file);
    if (text == expected) continue;
    // Where they part, rather than the whole listing (the JSON one is one line).
    std::size_t at = 0;
    while (at < text.size() && at < expected.size() && text[at] == expected[at]) ++at;
    const std::size_t from = at < 80 ? 0 : at - 80;
    ADD_FAILURE() << file << " differs from byte " << at << " on (" << text.size() << " bytes, " << expected.size()
                  << " pinned):\n  listed: " << text.substr(from, 200) << "\n  pinned: " << expected.substr(from, 200);
  }
}

// An argument longer than a command line takes (128 KiB) comes on standard
// input with `-`: in-process and through a running instance alike, up to the
// bridge's argument limit (64 MiB of JSON text, or of bytes).
TEST_F(AppProcess, InvokeReadsItsArgumentFromStandardInput) {
  const std::string long_text(200 * 1024, 'x');
  auto input = [&](const std::string& name, const std::string& text) {
    auto p = out / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  };
  const auto version = input("version.json", R"({"version":"1.2.3","note":")" + long_text + "\"}");
  const auto bad = input("bad.json", "{\"version\":");
  const auto raw = input("raw.bin", long_text);
  const auto long_bad = input("long-bad.json", long_text.substr(0, 199) + "é" + long_text);
  const auto beyond = out / "beyond.json";
  {
    std::ofstream f(beyond, std::ios::binary);
    f << R"({"version":"1.2.3","note":")";
    const std::string block(1u << 20, 'y');
    for (int i = 0; i < 64; ++i) f << block;
    f << "\"}";
  }
  // Exactly as long as the limit: as JSON, and as bytes (sent as twice as many hex digits).
  const std::string head = R"({"version":"1.2.3","note":")";
  const auto at_limit = input("at-limit.json", head + std::string((64u << 20) - head.size() - 2, 'z') + "\"}");
  const auto raw_at_limit = input("at-limit.bin", std::string(64u << 20, 'r'));
  struct Case {
    std::vector<std::string> args;
    fs::path in;
    int code;
  };
  const std::vector<Case> cases{
      {{"invoke", "validate_version", "-"}, version, 0},
      {{"invoke", "is_tracking_active", "--bytes", "-"}, raw, 0},
      {{"invoke", "validate_version", "-"}, bad, 2},
      {{"invoke", "validate_version", "-"}, beyond, 2},
      {{"invoke", "validate_version", "-"}, long_bad, 2},
      {{"invoke", "validate_version", "-"}, at_limit, 0},
      {{"invoke", "is_tracking_active", "--bytes", "-"}, raw_at_limit, 0},
  };
  std::vector<Run> alone;
  for (const auto& c : cases) alone.push_back(run(c.args, c.in, {}, kLongCallLimit));
  EXPECT_EQ(alone[0].out, (std::vector<std::string>{R"({"success":true,"data":true,"error":null})"}))
      << (alone[0].err.empty() ? "" : alone[0].err[0].substr(0, 200));
  EXPECT_EQ(alone[1].out, (std::vector<std::string>{"false"}));
  EXPECT_EQ(alone[3].err, (std::vector<std::string>{
                              "the argument of `halvo invoke` on standard input is longer than 67108864 bytes"}));
  // A long text that is not JSON is quoted by its start only, never cut inside a character.
  ASSERT_EQ(alone[4].err.size(), 1u);
  EXPECT_TRUE(alone[4].err[0].starts_with("the argument of `halvo invoke` is not JSON text: " +
                                          long_text.substr(0, 199) + "\u2026 ("))
      << alone[4].err[0].substr(0, 300);
  EXPECT_LT(alone[4].err[0].size(), 400u);
  EXPECT_EQ(alone[5].out, alone[0].out);
  EXPECT_EQ(alone[6].out, alone[1].out);
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(alone[i].code, cases[i].code) << i;

  auto app_out = out / "app.out", app_err = out / "app.err";
  Child app({}, app_out, app_err);
  ASSERT_TRUE(wait_for_line(app_out, "✅ Log Event Handler initialized")) << halvo::test::read_file(app_err);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto r = run(cases[i].args, cases[i].in, {}, kLongCallLimit);
    EXPECT_EQ(r.code, alone[i].code) << i;
    EXPECT_EQ(r.out, alone[i].out) << i;
    EXPECT_EQ(r.err, alone[i].err) << i;
  }
  EXPECT_EQ(run({"exit"}).code, 0);
  EXPECT_EQ(app.wait(), 0);
}

// Answers of every kind and length print the same bytes through a running
// instance as in a process of its own: the files' texts with every escape and
// non-ASCII text, up to megabytes.
TEST_F(AppProcess, LongAnswersPrintAlikeInProcessAndThroughTheRunningInstance) {
  std::string controls;
  for (char c = 1; c < 0x20; ++c) controls += c;
  const std::string mixed = "\" \\ / " + controls + "\x7f é ß € 😀 中文 \u2028 line\r\nnext\n";
  auto text_of = [&](std::size_t size) {
    std::string t;
    while (t.size() < size) t += mixed;
    return t;
  };
  struct Case {
    std::string file, text;
  };
  const std::vector<Case> cases{
      {"empty.txt", ""}, {"mixed.txt", mixed}, {"64k.txt", text_of(64 << 10)}, {"16m.txt", text_of(15u << 20)}};
  for (const auto& c : cases) std::ofstream(out / c.file, std::ios::binary) << c.text;
  auto call = [](const std::string& file) {
    return std::vector<std::string>{"invoke", "read_file_safe", R"({"path":")" + file + "\"}"};
  };
  std::vector<std::pair<int, std::string>> alone;
  for (const auto& c : cases) alone.push_back(output_of(call(c.file), out.path()));

  auto app_out = out / "app.out", app_err = out / "app.err";
  Child app({}, app_out, app_err, "/dev/null", out.path());
  ASSERT_TRUE(wait_for_line(app_out, "✅ Log Event Handler initialized")) << halvo::test::read_file(app_err);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(alone[i].first, 0) << cases[i].file;
    EXPECT_EQ(alone[i].second, halvo::json::Value(cases[i].text).dump() + "\n") << cases[i].file;
    auto through = output_of(call(cases[i].file), out.path());
    EXPECT_EQ(through.first, 0) << cases[i].file;
    EXPECT_TRUE(through.second == alone[i].second) << cases[i].file << ": " << through.second.substr(0, 100);
  }
  EXPECT_EQ(run({"exit"}).code, 0);
  EXPECT_EQ(app.wait(), 0);
}

// A deep link that the running instance refuses is not taken: the second
// start says why and ends with an error, so that whoever opened the link
// (a browser handing over a sign-in's code) can tell.
TEST_F(AppProcess, ADeepLinkTheInstanceRefusesEndsWithAnError) {
  const std::string socket = (dirs.runtime() / "halvo.sock").string();
  int listener = halvo::test::listen_at(socket, 4);
  ASSERT_GE(listener, 0);
  // An instance that has no room for the call: it refuses as the bridge does.
  std::thread refusing([listener] {
    int c = ::accept(listener, nullptr, nullptr);
    if (c < 0) return;
    const std::string refusal = R"x({"ok":false,"error":"too many connections to the running instance (at most 32)"})x" "\n";
    (void)::send(c, refusal.data(), refusal.size(), MSG_NOSIGNAL);
    ::shutdown(c, SHUT_WR);
    char buf[4096];
    while (::recv(c, buf, sizeof buf, 0) > 0) {
    }
    ::close(c);
  });
  auto r = run({"halvo://oauth/withings/callback?code=a&state=S"});
  refusing.join();
  ::close(listener);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(std::find(r.err.begin(), r.err.end(),
                      "❌ Failed to reach the running instance: too many connections to the running instance (at most 32)"),
            r.err.end())
      << (r.err.empty() ? "" : r.err.back());
}

// The large libraries are opened at their first use: a call that needs none of
// them (no HTTP, database, git, hashing, Unicode tables, YAML or MIDI) maps none
// of them.
// The dynamic loader's own report names every file it opens.
TEST_F(AppProcess, AnInProcessCallOpensNoneOfTheLargeLibraries) {
  if (halvo::test::kUnderSanitizer)
    GTEST_SKIP() << "under a sanitizer the linker records every library on the link line as needed, so the "
                    "program loads them all at start";
  std::vector<std::string> opened;
  {
    halvo::test::ScopedEnv trace("LD_DEBUG", "files");
    auto r = run({"invoke", "validate_version", R"({"version":"1.2.3"})"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, (std::vector<std::string>{R"({"success":true,"data":true,"error":null})"}));
    for (const auto& line : r.err)
      if (auto at = line.find("file="); at != std::string::npos) opened.push_back(line.substr(at + 5));
  }
  ASSERT_FALSE(opened.empty()) << "the loader reported nothing";
  for (const char* library : {"libcurl.so", "libpq.so", "libgit2.so", "libcrypto.so", "libicuuc.so", "libssl.so",
                              "libyaml", "librtmidi.so", "libasound.so", "libjack.so"})
    for (const auto& file : opened) EXPECT_EQ(file.find(library), std::string::npos) << file;
}

TEST_F(AppProcess, RunsServesDeepLinksAndExitsWithTheRequestedCode) {
  halvo::test::TempDir store_dir;
  fs::create_directories(dirs.data());
  std::ofstream(dirs.data() / "halvo_withings_oauth_store.json") << R"({"oauth_state":"S"})";

  auto app_out = out / "app.out", app_err = out / "app.err";
  Child app({}, app_out, app_err);
  ASSERT_TRUE(wait_for_line(app_out, "✅ Log Event Handler initialized")) << halvo::test::read_file(app_err);

  auto ev_out = out / "events.out", ev_err = out / "events.err";
  Child events({"events"}, ev_out, ev_err);
  ASSERT_TRUE(wait_for_line(ev_err, "Following the events of the running instance"));

  EXPECT_EQ(run({"halvo://oauth/withings/callback?code=a%20b&state=S"}).code, 0);
  EXPECT_EQ(run({"halvo://oauth/withings/callback?code=wrong&state=T"}).code, 0);
  EXPECT_EQ(run({"halvo://oauth/withings/callback?code=missing"}).code, 0);

  auto r = run({"invoke", "is_tracking_active", "{}"});
  EXPECT_EQ(r.out, (std::vector<std::string>{"false"}));
  r = run({"invoke", "is_tracking_active", "--bytes", "raw"});
  EXPECT_EQ(r.out, (std::vector<std::string>{"false"}));
  r = run({"invoke", "get_workspace_names_cmd "});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, (std::vector<std::string>{"command get_workspace_names_cmd  not found"}));

  r = run({"window"});
  ASSERT_EQ(r.code, 0);
  auto window = halvo::json::Value::parse(r.out.at(0));
  EXPECT_EQ(window["title"], "Halvo | Your Data - Simplified");
  auto actions = window["actions"].get<std::vector<std::string>>();
  ASSERT_EQ(actions.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(actions.begin(), actions.begin() + 3),
            (std::vector<std::string>{"focus", "show", "unminimize"}));

  EXPECT_EQ(run({"exit", "3"}).code, 0);
  EXPECT_EQ(app.wait(), 3);
  EXPECT_EQ(events.wait(), 0);

  std::vector<halvo::json::Value> callbacks;
  for (auto& l : lines_of(ev_out)) {
    auto e = halvo::json::Value::parse(l);
    if (e["event"] == "withings-oauth-callback") callbacks.push_back(e["payload"]);
  }
  EXPECT_EQ(callbacks, std::vector<halvo::json::Value>{"a b"});

  auto lines = lines_of(app_out);
  // The release check's own line comes from its task whenever it is done
  // (or not at all, when the process ends first).
  std::erase(lines, std::string("✅ Release Management System initialized successfully"));
  auto log_dir = (dirs.local() / "Halvo" / "debug").string();
  std::vector<std::string> expected_start{
      "🚀 Starting Halvo application...", "📁 Log directory: \"" + log_dir + "\"", "✅ Created log directory",
      "✅ Halvo app built successfully",  "🔧 Initializing Debug Logging System...",
      "✅ Debug Logging System initialized"};
  ASSERT_GE(lines.size(), expected_start.size() + 3);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected_start.size()), expected_start);
  auto done = std::find(lines.begin(), lines.end(), "🎉 Halvo application setup completed successfully!");
  ASSERT_NE(done, lines.end());
  EXPECT_EQ(*(done + 1), "✅ Log Event Handler initialized");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + expected_start.size(), lines.begin() + expected_start.size() + 3),
            (std::vector<std::string>{"🚀 Initializing Release Management System...",
                                      "✅ Release Management commands registered successfully",
                                      "🔗 Registering deep links..."}));
}

TEST_F(AppProcess, ExitsWithZeroByDefault) {
  auto app_out = out / "app.out", app_err = out / "app.err";
  Child app({}, app_out, app_err);
  ASSERT_TRUE(wait_for_line(app_out, "✅ Log Event Handler initialized"));
  EXPECT_EQ(run({"exit"}).code, 0);
  EXPECT_EQ(app.wait(), 0);
}

// An instance that ends, by `halvo exit` or by a termination signal, leaves
// its runtime folder as it found it: no socket, no lock, nothing else; a
// connection it held then ends, and so does a follower of its events.
TEST_F(AppProcess, AnInstanceThatEndsLeavesNothingInItsRuntimeFolder) {
  struct Case {
    std::string name;
    int signal;  // 0: `halvo exit`
  };
  for (const Case& c : {Case{"halvo exit", 0}, Case{"SIGTERM", SIGTERM}}) {
    auto app_out = out / "app.out", app_err = out / "app.err";
    Child app({}, app_out, app_err);
    ASSERT_TRUE(wait_for_line(app_out, "✅ Log Event Handler initialized")) << halvo::test::read_file(app_err);
    auto ev_out = out / "events.out", ev_err = out / "events.err";
    Child events({"events"}, ev_out, ev_err);
    ASSERT_TRUE(wait_for_line(ev_err, "Following the events of the running instance"));
    halvo::test::FrameConnection idle(dirs.runtime() / "halvo.sock");
    EXPECT_EQ(idle.ask(R"({"op":"invoke","command":"is_tracking_active"})")["value"], false) << c.name;
    if (c.signal)
      app.signal(c.signal);
    else
      EXPECT_EQ(run({"exit"}).code, 0) << c.name;
    EXPECT_EQ(app.wait(), 0) << c.name;
    EXPECT_FALSE(idle.line()) << c.name << ": the connection ended";
    EXPECT_EQ(events.wait(), 0) << c.name;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dirs.runtime())) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << c.name;
  }
}

// Alive now: a zombie counts as gone.
bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!stat || !std::getline(stat, line)) return false;
  auto close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || (line[close + 2] != 'Z' && line[close + 2] != 'X');
}

TEST_F(AppProcess, ExitEndsTheChildrenOfRunningCommandsAtOnce) {
  // A package manager, a cargo and the two front-end tools, each deaf to TERM and
  // hanging with a child of its own: the managers' call waits on pnpm, the status
  // on cargo, tsc and ESLint, all four at once. With tsc and ESLint on the PATH the
  // status tries no launcher (npx, pnpm) for them, so the four are all there is.
  halvo::test::TempDir tools{"halvo-tools"};
  const auto pids = tools / "pids";
  const std::vector<std::string> hanging{"pnpm", "cargo", "tsc", "eslint"};
  for (const auto& name : hanging) {
    auto p = tools.write(std::string("bin/") + name, "#!/bin/sh\ntrap '' TERM\nsleep 600 &\necho $! >> '" +
                                                         pids.string() + "'\necho $$ >> '" + pids.string() + "'\nwait\n");
    fs::permissions(p, fs::perms::owner_all);
  }
  halvo::test::ScopedEnv path{"PATH", (tools / "bin").string() + ":/usr/bin:/bin"};
  halvo::test::ScopedEnv cargo{"CARGO", std::nullopt};

  // The front-end tools are looked for beside the instance's folder: none there.
  const auto work = tools / "work";
  fs::create_directories(work);

  auto app_out = out / "app.out", app_err = out / "app.err";
  Child app({}, app_out, app_err, "/dev/null", work);
  ASSERT_TRUE(wait_for_line(app_out, "✅ Log Event Handler initialized"));
  Child managers({"invoke", "get_package_managers"}, out / "managers.out", out / "managers.err");
  Child status({"invoke", "get_code_quality_status"}, out / "status.out", out / "status.err");
  // Each tool and its child, once all four hang.
  const std::size_t expected = 2 * hanging.size();
  std::vector<pid_t> started;
  for (auto until = std::chrono::steady_clock::now() + 120s;
       started.size() < expected && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(5ms);
    started.clear();
    for (auto& l : lines_of(pids)) started.push_back(std::stoi(l));
  }
  ASSERT_EQ(started.size(), expected) << halvo::test::read_file(app_err);

  EXPECT_EQ(run({"exit", "0"}).code, 0);
  // Its children would hold it for ten minutes; it ends at once (the bound is generous).
  EXPECT_EQ(app.wait(60s), 0) << "the instance is still running a minute after the exit request";
  // The kills were sent before the instance ended; they take effect in a moment.
  auto until = std::chrono::steady_clock::now() + 60s;
  auto any_alive = [&] { return std::any_of(started.begin(), started.end(), alive); };
  while (any_alive() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  for (pid_t p : started) EXPECT_FALSE(alive(p)) << p << " outlived the instance";
  for (pid_t p : started)
    if (alive(p)) ::kill(p, SIGKILL);
  managers.wait(5s);
  status.wait(5s);
}

// An in-process call that waits on a package manager, interrupted: the manager
// and what it started end with the call (they run in sessions of their own,
// where the signal does not reach them), whichever signal ends it.
TEST_F(AppProcess, AnInterruptedInProcessCallLeavesNoProcessOfItsTree) {
  // Package managers that answer their version, and else hang with a child of their own, deaf to signals.
  halvo::test::TempDir tools{"halvo-tools"};
  const auto pids = tools / "pids";
  for (const char* name : {"pnpm", "npm", "cargo"}) {
    auto p = tools.write(std::string("bin/") + name,
                         "#!/bin/sh\nif [ \"$1\" = --version ]; then echo 9.0.0; exit 0; fi\n"
                         "trap '' TERM INT HUP\nsleep 600 &\necho $! >> '" +
                             pids.string() + "'\necho $$ >> '" + pids.string() + "'\nwait\n");
    fs::permissions(p, fs::perms::owner_all);
  }
  halvo::test::ScopedEnv path{"PATH", (tools / "bin").string() + ":/usr/bin:/bin"};
  halvo::test::ScopedEnv cargo{"CARGO", std::nullopt};
  halvo::test::TempDir project{"halvo-project"};
  project.write("package.json", R"({"name":"p","version":"1.0.0"})");
  project.write("Cargo.toml", "[package]\nname = \"p\"\nversion = \"0.1.0\"\n");

  const std::string npm = R"({"NodeJs":{"manager":"Npm"}})";
  struct Case {
    int signal;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases{
      {SIGTERM, {"invoke", "audit_dependencies", R"({"manager":)" + npm + "}"}},
      {SIGINT, {"invoke", "audit_dependencies", R"({"manager":)" + npm + "}"}},
      {SIGTERM, {"invoke", "install_package", R"({"name":"serde","manager":"Rust","category":"Dependencies"})"}},
      {SIGINT, {"invoke", "install_package", R"({"name":"lodash","manager":)" + npm + R"(,"category":"Dependencies"})"}},
      {SIGHUP, {"invoke", "delete_package", R"({"name":"lodash","manager":)" + npm + R"(,"category":"Dependencies"})"}},
  };
  for (const auto& c : cases) {
    fs::remove(pids);
    Child call(c.args, out / "call.out", out / "call.err", "/dev/null", project.path());
    std::vector<pid_t> started;
    for (auto until = std::chrono::steady_clock::now() + 120s;
         started.size() < 2 && std::chrono::steady_clock::now() < until;) {
      std::this_thread::sleep_for(5ms);
      started.clear();
      for (auto& l : lines_of(pids)) started.push_back(std::stoi(l));
    }
    ASSERT_EQ(started.size(), 2u) << c.args[1] << ": " << halvo::test::read_file(out / "call.err");
    call.signal(c.signal);
    EXPECT_EQ(call.wait(60s), 128 + c.signal) << c.args[1];
    auto until = std::chrono::steady_clock::now() + 60s;
    auto any_alive = [&] { return std::any_of(started.begin(), started.end(), alive); };
    while (any_alive() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    for (pid_t p : started) EXPECT_FALSE(alive(p)) << p << " outlived " << c.args[1] << " ended by " << c.signal;
    for (pid_t p : started)
      if (alive(p)) ::kill(p, SIGKILL);
  }
}

// Sends one frame on the running instance's socket and returns the answer line.
std::string ask_raw(const fs::path& socket, const std::string& frame) {
  halvo::test::FrameConnection c(socket);
  if (!c.connected()) return {};
  c.send(frame + "\n");  // a refusal may come back although not all of the frame went out
  return c.line().value_or("");
}

TEST_F(AppProcess, SurvivesHostileFramesAndRefusesExitCodesOutOfRange) {
  auto app_out = out / "app.out", app_err = out / "app.err";
  Child app({}, app_out, app_err);
  ASSERT_TRUE(wait_for_line(app_out, "✅ Log Event Handler initialized")) << halvo::test::read_file(app_err);
  const fs::path socket = dirs.runtime() / "halvo.sock";

  const std::string deep = R"({"op":"invoke","command":"is_tracking_active","payload":)" +
                           std::string(100'000, '[') + std::string(100'000, ']') + "}";
  for (const std::string& frame : {std::string(R"({"op":1})"), std::string(R"({"op":"window","label":1})"),
                                  std::string(R"({"op":"second_start","args":["halvo"],"cwd":1})"), deep}) {
    auto answer = halvo::json::Value::parse(ask_raw(socket, frame));
    EXPECT_EQ(answer["ok"], false) << frame.substr(0, 60);
    EXPECT_TRUE(answer["error"].is_string()) << frame.substr(0, 60);
  }
  EXPECT_EQ(app.wait(100ms), std::nullopt) << "the instance still runs";

  for (const std::string code : {"300", "256", "-1"}) {
    auto r = run({"exit", code});
    EXPECT_NE(r.code, 0) << code;
    ASSERT_FALSE(r.err.empty()) << code;
  }
  EXPECT_EQ(halvo::json::Value::parse(ask_raw(socket, R"({"op":"exit","code":300})")),
            (halvo::json::Value{{"ok", false}, {"error", "malformed request: exit code must be between 0 and 255, not 300"}}));
  EXPECT_EQ(app.wait(100ms), std::nullopt) << "the instance still runs";

  auto r = run({"invoke", "is_tracking_active"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, (std::vector<std::string>{"false"}));
  EXPECT_EQ(run({"exit", "255"}).code, 0);
  EXPECT_EQ(app.wait(), 255);
}

TEST_F(AppProcess, InvokeSendsNothingThroughASocketFolderOthersCanEnter) {
  auto app_out = out / "app.out", app_err = out / "app.err";
  Child app({}, app_out, app_err);
  ASSERT_TRUE(wait_for_line(app_out, "✅ Log Event Handler initialized")) << halvo::test::read_file(app_err);
  fs::permissions(dirs.runtime(), fs::perms(0777));
  auto r = run({"invoke", "is_tracking_active"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, (std::vector<std::string>{"refusing the socket folder " + dirs.runtime().string() +
                                             ": its mode is 0777, not 0700"}));
  fs::permissions(dirs.runtime(), fs::perms(0700));
  EXPECT_EQ(run({"exit"}).code, 0);
  EXPECT_EQ(app.wait(), 0);
}

// Tasks (threads) of every process whose real uid is `uid`: what a thread
// limit (RLIMIT_NPROC) counts.
long tasks_of_user(uid_t uid) {
  long total = 0;
  DIR* proc = ::opendir("/proc");
  if (!proc) return -1;
  while (dirent* e = ::readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream status(std::string("/proc/") + e->d_name + "/status");
    long real = -1, threads = 0;
    for (std::string l; std::getline(status, l);) {
      if (l.rfind("Uid:", 0) == 0) real = std::stol(l.substr(4));
      if (l.rfind("Threads:", 0) == 0) threads = std::stol(l.substr(8));
    }
    if (real == static_cast<long>(uid)) total += threads;
  }
  ::closedir(proc);
  return total;
}

// A user id that no account names and no process runs as. A thread limit
// counts every task of its user, so the instance runs as a user of its own:
// another process of a shared user (a service running as nobody, another run
// of this test) would move the count while the test relies on it.
uid_t unused_uid() {
  for (uid_t uid = 50'000 + static_cast<uid_t>(::getpid() % 10'000);; ++uid)
    if (::getpwuid(uid) == nullptr && tasks_of_user(uid) == 0) return uid;
}

// Connects to `socket` without waiting long; -1 when that fails.
int connect_to(const char* socket) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr = halvo::test::unix_address(socket);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads what arrives on `fd` within `ms` into `buf` (until a line break).
std::size_t read_some(int fd, char* buf, std::size_t size, int ms) {
  std::size_t n = 0;
  while (n + 1 < size) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) break;
    ssize_t r = ::recv(fd, buf + n, size - 1 - n, 0);
    if (r <= 0) break;
    n += static_cast<std::size_t>(r);
    if (std::memchr(buf, '\n', n)) break;
  }
  buf[n] = 0;
  return n;
}

// A user with a thread limit: the instance starts under it, 100 long requests
// at once would take more threads than it may make; the ones it cannot serve
// are refused with a reason, the instance goes on, and once they are gone it
// answers again.
TEST_F(AppProcess, AThreadLimitRefusesConnectionsButNeverEndsTheInstance) {
  // Root has no thread limit, so the instance runs as a user of its own there.
  const bool as_root = ::geteuid() == 0;
  const uid_t uid = as_root ? unused_uid() : ::getuid();
  const gid_t gid = as_root ? static_cast<gid_t>(uid) : ::getgid();
  fs::path program_path = kBinary;
  std::optional<std::string> tsan_options;
  if (as_root) {
    // The build folder may lie in a folder only root can enter (a 0700 clone):
    // that user runs copies of the two programs from the test's own folder.
    const fs::path bin = dirs.root().path() / "bin";
    fs::create_directories(bin);
    for (const char* name : {"halvo", "halvo-app"})
      fs::copy_file(kBinary.parent_path() / name, bin / name, fs::copy_options::overwrite_existing);
    program_path = bin / "halvo";
    // So does a ThreadSanitizer build's suppressions file, which that user must read at the start.
    if (const char* options = std::getenv("TSAN_OPTIONS")) {
      std::string text = options;
      const std::string key = "suppressions=";
      if (auto at = text.find(key); at != std::string::npos) {
        const auto from = at + key.size(), to = std::min(text.find(' ', from), text.size());
        const fs::path copy = bin / "tsan.supp";
        fs::copy_file(text.substr(from, to - from), copy, fs::copy_options::overwrite_existing);
        tsan_options = text.replace(from, to - from, copy.string());
      }
    }
    for (auto& p : fs::recursive_directory_iterator(dirs.root().path())) (void)::lchown(p.path().c_str(), uid, gid);
    (void)::chown(dirs.root().path().c_str(), uid, gid);
    (void)::chown(out.path().c_str(), uid, gid);
  }
  const std::string socket = (dirs.runtime() / "halvo.sock").string();
  const std::string home = dirs.root().str();
  // Twenty threads more than the user runs now: room for the instance's own
  // (it starts its workers as calls need them), far less than 100 connections need.
  const long limit = tasks_of_user(uid) + 20;
  auto app_out = out / "app.out", app_err = out / "app.err";
  pid_t app = ::fork();
  ASSERT_GE(app, 0);
  if (app == 0) {
    rlimit lim{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    if (::setrlimit(RLIMIT_NPROC, &lim) != 0) ::_exit(125);
    int o = ::open(app_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(app_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(o, 1);
    ::dup2(e, 2);
    if (as_root && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(126);
    ::setenv("HOME", home.c_str(), 1);
    if (tsan_options) ::setenv("TSAN_OPTIONS", tsan_options->c_str(), 1);
    std::string program = program_path.string();
    char* argv[] = {program.data(), nullptr};
    ::execv(program.c_str(), argv);
    ::_exit(127);
  }
  struct KillOnReturn {
    pid_t pid;
    ~KillOnReturn() {
      if (::kill(pid, 0) == 0) ::kill(pid, SIGKILL), ::waitpid(pid, nullptr, 0);
    }
  } guard{app};
  auto reap = [&](std::chrono::milliseconds limit) -> std::optional<int> {
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int st = 0;
      if (::waitpid(app, &st, WNOHANG) == app) return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      if (std::chrono::steady_clock::now() > until) return std::nullopt;
      std::this_thread::sleep_for(5ms);
    }
  };
  ASSERT_TRUE(wait_for_line(app_out, "✅ Log Event Handler initialized")) << halvo::test::read_file(app_err);
  // The start-up's background work (it starts git) is done.
  ASSERT_TRUE(wait_for_line(app_out, "✅ Release Management System initialized successfully"))
      << halvo::test::read_file(app_err);

  // The connections come from the same user (the instance serves no other).
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t peer = ::fork();
  ASSERT_GE(peer, 0);
  if (peer == 0) {
    ::close(report[0]);
    if (as_root && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(126);
    int fds[100];
    int refused_for_threads = 0;
    char buf[512];
    // Each request takes a worker while it is read, a long one for a while (a
    // connection that sends nothing or half a request takes none, nor does a
    // follower once it follows): a hundred long ones made whole at once need
    // more threads than the user may start.
    const std::string follow = R"({"op":"events","pad":")" + std::string(512 * 1024, 'p') + "\"}";
    for (int& fd : fds) {
      fd = connect_to(socket.c_str());
      if (fd >= 0) (void)::send(fd, follow.data(), follow.size(), MSG_NOSIGNAL);
    }
    for (int fd : fds)
      if (fd >= 0) (void)::send(fd, "\n", 1, MSG_NOSIGNAL);
    // Each answers at once, a follower's "ok" or a refusal (the bound is generous).
    for (int fd : fds)
      if (fd >= 0 && read_some(fd, buf, sizeof buf, 10'000) > 0 &&
          std::strstr(buf, "cannot start a worker thread: Resource temporarily unavailable"))
        ++refused_for_threads;
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
    // Served again once the idle connections are gone: a call answered on the
    // connection's own thread, and one that needs a worker, which answers or
    // says that it cannot start one.
    auto ask = [&](const char* frame, std::size_t size) {
      buf[0] = 0;
      int fd = connect_to(socket.c_str());
      if (fd < 0) return false;
      bool got = ::send(fd, frame, size, MSG_NOSIGNAL) > 0 && read_some(fd, buf, sizeof buf, 30'000) > 0;
      ::close(fd);
      return got;
    };
    const char sync_call[] = "{\"op\":\"invoke\",\"command\":\"is_tracking_active\"}\n";
    const char async_call[] =
        "{\"op\":\"invoke\",\"command\":\"validate_version\",\"payload\":{\"version\":\"1.2.3\"}}\n";
    bool answered = false;
    for (int attempt = 0; attempt < 100 && !answered; ++attempt) {
      ::usleep(20'000);
      answered = ask(sync_call, sizeof sync_call - 1) && std::strcmp(buf, "{\"ok\":true,\"size\":5,\"value\":false}\n") == 0;
    }
    // What the last call heard, for the report.
    char last[sizeof buf + 16];
    std::snprintf(last, sizeof last, "%s", buf);
    if (answered)
      answered = ask(async_call, sizeof async_call - 1) &&
                 (std::strstr(buf, "\"ok\":true") || std::strstr(buf, "cannot start a worker thread"));
    if (answered) std::snprintf(last, sizeof last, "%s", buf);
    int exit_fd = connect_to(socket.c_str());
    const char bye[] = "{\"op\":\"exit\",\"code\":0}\n";
    buf[0] = 0;
    if (exit_fd >= 0) (void)::send(exit_fd, bye, sizeof bye - 1, MSG_NOSIGNAL), read_some(exit_fd, buf, sizeof buf, 30'000);
    char line[2 * sizeof buf + 64];
    int n = std::snprintf(line, sizeof line, "%d %d\nlast call: %s\nexit: %s\n", refused_for_threads,
                          answered ? 1 : 0, last, exit_fd < 0 ? "(no connection)" : buf);
    (void)!::write(report[1], line, static_cast<std::size_t>(n));
    ::_exit(0);
  }
  ::close(report[1]);

  std::string got;
  char buf[64];
  for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  ::close(report[0]);
  int peer_status = 0;
  ::waitpid(peer, &peer_status, 0);
  int refused = -1, answered = -1;
  ASSERT_EQ(std::sscanf(got.c_str(), "%d %d", &refused, &answered), 2)
      << "the connecting process ended with " << WEXITSTATUS(peer_status);
  EXPECT_GT(refused, 0) << "no connection met the thread limit (limit " << limit << ")";
  EXPECT_EQ(answered, 1) << got;
  auto code = reap(120s);
  if (!code) ::kill(app, SIGKILL), reap(5s);
  EXPECT_EQ(code, 0) << got << halvo::test::read_file(app_err);
  EXPECT_EQ(halvo::test::read_file(app_err).find("PANIC"), std::string::npos) << halvo::test::read_file(app_err);
}


// A connection to the running instance that speaks frames by hand, as a
// window or a script does.
using Connection = halvo::test::FrameConnection;

const std::string kVersionCall = R"({"op":"invoke","command":"validate_version","payload":{"version":"1.2.3"}})";
const halvo::json::Value kVersionAnswer = {{"ok", true},
                                           {"size", 41},
                                           {"value", {{"success", true}, {"data", true}, {"error", nullptr}}}};

// The highest resident set of a process so far, in bytes.
std::size_t peak_resident(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string l; std::getline(status, l);)
    if (l.rfind("VmHWM:", 0) == 0) return std::stoul(l.substr(6)) * 1024;
  return 0;
}

// A producer that takes its time: `halvo invoke NAME -` reads its argument
// before it connects, and the instance never waits for it: the producer
// takes longer than any of the instance's bounds of a request.
TEST_F(AppProcess, InvokeReadsAnArgumentThatComesLateBeforeItConnects) {
  halvo::test::ScopedEnv wait{"HALVO_BRIDGE_IDLE_TIMEOUT_SECS", "1"};
  halvo::test::ScopedEnv whole{"HALVO_BRIDGE_REQUEST_TIMEOUT_SECS", "1"};
  halvo::test::ScopedEnv room{"HALVO_BRIDGE_ROOM_TIMEOUT_SECS", "1"};
  auto app_out = out / "app.out", app_err = out / "app.err";
  Child app({}, app_out, app_err);
  ASSERT_TRUE(wait_for_line(app_out, "✅ Log Event Handler initialized")) << halvo::test::read_file(app_err);
  const auto fifo = out / "argument";
  halvo::test::make_fifo(fifo);
  // The writing end is open before the call starts (its opening would wait for one).
  int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  auto o = out / "late.out", e = out / "late.err";
  Child call({"invoke", "validate_version", "-"}, o, e, fifo);
  std::this_thread::sleep_for(2500ms);  // far past the instance's wait for a request
  const std::string argument = R"({"version":"1.2.3"})";
  ASSERT_EQ(::write(writer, argument.data(), argument.size()), static_cast<ssize_t>(argument.size()));
  ::close(writer);
  EXPECT_EQ(call.wait(kCallLimit), 0) << halvo::test::read_file(e);
  EXPECT_EQ(lines_of(o), (std::vector<std::string>{R"({"success":true,"data":true,"error":null})"}));
  EXPECT_EQ(run({"exit"}).code, 0);
  EXPECT_EQ(app.wait(), 0);
}

// A caller whose request arrives in parts is waited for as long as the parts
// keep coming, within the bound of a whole request; one that falls silent in
// the middle of a request is told why, and so is one whose parts keep coming
// past the bound.
TEST_F(AppProcess, TheInstanceWaitsForARequestWhosePartsKeepComingWithinItsBound) {
  halvo::test::ScopedEnv wait{"HALVO_BRIDGE_IDLE_TIMEOUT_SECS", "2"};
  halvo::test::ScopedEnv whole{"HALVO_BRIDGE_REQUEST_TIMEOUT_SECS", "6"};
  auto app_out = out / "app.out", app_err = out / "app.err";
  Child app({}, app_out, app_err);
  ASSERT_TRUE(wait_for_line(app_out, "✅ Log Event Handler initialized")) << halvo::test::read_file(app_err);
  const fs::path socket = dirs.runtime() / "halvo.sock";
  Connection slow(socket);
  ASSERT_TRUE(slow.connected());
  // Six parts half a second apart: three seconds in all, never two in silence.
  const std::string frame = kVersionCall + "\n";
  const std::size_t part = frame.size() / 6 + 1;
  for (std::size_t at = 0; at < frame.size(); at += part) {
    ASSERT_TRUE(slow.send(std::string_view(frame).substr(at, part)));
    if (at + part < frame.size()) std::this_thread::sleep_for(500ms);
  }
  auto answer = slow.line();
  ASSERT_TRUE(answer);
  EXPECT_EQ(halvo::json::Value::parse(*answer), kVersionAnswer);

  Connection silent(socket);
  ASSERT_TRUE(silent.send(R"({"op":"invoke",)"));
  answer = silent.line();
  ASSERT_TRUE(answer);
  EXPECT_EQ(halvo::json::Value::parse(*answer),
            (halvo::json::Value{{"ok", false}, {"error", "connection closed: no more of its request for 2000 ms"}}));
  EXPECT_FALSE(silent.line()) << "then closed";

  // A byte every half second, without end.
  Connection trickler(socket);
  ASSERT_TRUE(trickler.send(R"({"op":"invoke","command":"validate_version","payload":{"version":")"));
  std::jthread trickle([&](std::stop_token stop) {
    while (!stop.stop_requested() && ::send(trickler.fd(), "1", 1, MSG_NOSIGNAL) == 1)
      std::this_thread::sleep_for(500ms);
  });
  answer = trickler.line();
  ASSERT_TRUE(answer);
  EXPECT_EQ(halvo::json::Value::parse(*answer),
            (halvo::json::Value{{"ok", false},
                            {"error", "connection closed: its request was not whole 6000 ms after its first byte"}}));
  EXPECT_FALSE(trickler.line()) << "then closed";
  trickle.request_stop();
  trickle.join();
  EXPECT_EQ(run({"exit"}).code, 0);
  EXPECT_EQ(app.wait(), 0);
}

// A caller that keeps its connection between calls gets its next answer after
// any pause, by hand or through the bridge's client; when the instance closes
// the connection because more are idle than it keeps, the client calls on a
// new one.
TEST_F(AppProcess, ACallerThatPausesBetweenCallsGetsItsNextAnswer) {
  halvo::test::ScopedEnv wait{"HALVO_BRIDGE_IDLE_TIMEOUT_SECS", "1"};
  halvo::test::ScopedEnv idle{"HALVO_BRIDGE_MAX_IDLE_CONNECTIONS", "2"};
  auto app_out = out / "app.out", app_err = out / "app.err";
  Child app({}, app_out, app_err);
  ASSERT_TRUE(wait_for_line(app_out, "✅ Log Event Handler initialized")) << halvo::test::read_file(app_err);
  const fs::path socket = dirs.runtime() / "halvo.sock";
  const std::string version_answer = R"({"success":true,"data":true,"error":null})";
  {
    auto client = halvo::shell::bridge::Client::connect(socket);
    ASSERT_THAT(client, IsOk());
    const auto version = halvo::shell::Payload::json({{"version", "1.2.3"}});
    EXPECT_EQ(client->invoke("validate_version", version).value_or("failed"), version_answer);
    std::this_thread::sleep_for(2500ms);  // far past the wait for a request
    auto again = client->invoke("validate_version", version);
    EXPECT_EQ(again ? *again : again.error().text(), version_answer);
    // Two more idle connections: the client's, idle longest, is closed (the
    // second one's answer shows it was let in, after the client's was closed).
    Connection first(socket), second(socket);
    EXPECT_EQ(second.ask(R"({"op":"window"})").value("ok", false), true);
    auto after_close = client->invoke("validate_version", version);
    EXPECT_EQ(after_close ? *after_close : after_close.error().text(), version_answer);
  }
  Connection by_hand(socket);
  EXPECT_EQ(by_hand.ask(kVersionCall), kVersionAnswer);
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(by_hand.ask(kVersionCall), kVersionAnswer) << "sent before anything was read";
  EXPECT_EQ(run({"exit"}).code, 0);
  EXPECT_EQ(app.wait(), 0);
}

// Requests of megabytes whose parsed forms pass the bridge's budget together
// wait for room, one that alone passes it is refused, and another client's
// calls all answer meanwhile; the instance's memory stays far below what the
// same requests took with their trees copied and unbounded.
TEST_F(AppProcess, RequestsBeyondTheBridgesBudgetWaitOrAreRefusedWhileOtherCallsAnswer) {
  halvo::test::ScopedEnv budget{"HALVO_BRIDGE_REQUEST_BUDGET_BYTES", std::to_string(32u << 20)};
  auto app_out = out / "app.out", app_err = out / "app.err";
  Child app({}, app_out, app_err);
  ASSERT_TRUE(wait_for_line(app_out, "✅ Log Event Handler initialized")) << halvo::test::read_file(app_err);
  const fs::path socket = dirs.runtime() / "halvo.sock";
  auto call_with = [](std::size_t count) {
    return R"({"op":"invoke","command":"validate_version","payload":{"version":"1.2.3","note":)" +
           halvo::test::zeros_array(count) + "}}";
  };
  // 750,000 zeros weigh about 27 MB of the 32 MiB: one at a time fits. 2,000,000 weigh 72 MB.
  const std::string fits = call_with(750'000), too_large = call_with(2'000'000);
  std::vector<halvo::json::Value> answers(8);
  std::vector<std::jthread> callers;
  for (std::size_t i = 0; i < answers.size(); ++i)
    callers.emplace_back([&, i] {
      Connection c(socket);
      (void)c.send((i < 6 ? fits : too_large) + "\n");  // a refused one may find its end closed
      auto l = c.line();
      answers[i] = l ? halvo::json::Value::parse(*l) : halvo::json::Value("closed");
    });
  {
    Connection other(socket);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(other.ask(kVersionCall), kVersionAnswer) << i;
  }
  for (auto& t : callers) t.join();
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(answers[i], kVersionAnswer) << i;
  const halvo::json::Value refusal{{"ok", false},
                                   {"error",
                                    "request refused: it would take more than the 33554432 bytes of memory that the "
                                    "running instance's requests may hold at once"}};
  for (std::size_t i = 6; i < answers.size(); ++i) EXPECT_EQ(answers[i], refusal) << i;
  if (!halvo::test::kUnderSanitizer) {
    EXPECT_LT(peak_resident(app.pid()), 200u << 20) << "the instance's peak resident set";
  }
  EXPECT_EQ(run({"exit"}).code, 0);
  EXPECT_EQ(app.wait(), 0);
}

// A caller that writes a request without end, in megabyte writes, keeps the
// instance busy with a part of it per turn only: another client's calls all
// answer beside it.
TEST_F(AppProcess, AnEndlessRequestKeepsNoOtherCallWaiting) {
  auto app_out = out / "app.out", app_err = out / "app.err";
  Child app({}, app_out, app_err);
  ASSERT_TRUE(wait_for_line(app_out, "✅ Log Event Handler initialized")) << halvo::test::read_file(app_err);
  const fs::path socket = dirs.runtime() / "halvo.sock";
  std::atomic<std::size_t> sent{0};
  // Stopped and joined however the test ends.
  std::jthread endless([&](std::stop_token stop) {
    const std::string head = R"({"op":"invoke","command":"get_log_stats","payload":[)";
    std::string part;
    while (part.size() < (1u << 20)) part += "0,";
    // A new connection each time the instance refuses and closes one.
    while (!stop.stop_requested()) {
      Connection c(socket, 1);  // a short wait, so that the writer sees `stop`
      bool open = c.send(head);
      while (open && !stop.stop_requested()) {
        std::string_view rest = part;
        while (!rest.empty() && !stop.stop_requested()) {
          ssize_t n = ::send(c.fd(), rest.data(), rest.size(), MSG_NOSIGNAL);
          if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;  // the instance reads another's turn
          if (n <= 0) {
            open = false;
            break;
          }
          rest.remove_prefix(static_cast<std::size_t>(n));
          sent += static_cast<std::size_t>(n);
        }
      }
    }
  });
  // The calls begin once the instance has read megabytes of the endless request.
  for (auto until = std::chrono::steady_clock::now() + 120s;
       sent < (16u << 20) && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(1ms);
  ASSERT_GE(sent, 16u << 20) << "the instance read nothing of the endless request";
  auto calls = std::async(std::launch::async, [&] {
    Connection c(socket);
    int answered = 0;
    for (int i = 0; i < 100; ++i)
      if (c.ask(kVersionCall) == kVersionAnswer) ++answered;
    return answered;
  });
  const bool done = calls.wait_for(120s) == std::future_status::ready;
  if (!done) app.signal(SIGKILL);  // ends the waits of the calls
  endless.request_stop();
  endless.join();
  ASSERT_TRUE(done) << "the calls did not answer within two minutes";
  EXPECT_EQ(calls.get(), 100);
  EXPECT_GE(sent, 16u << 20);
  EXPECT_EQ(run({"exit"}).code, 0);
  EXPECT_EQ(app.wait(), 0);
}

}  // namespace
