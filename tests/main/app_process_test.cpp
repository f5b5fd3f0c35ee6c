// The `halvo` program as the user runs it: start-up lines, the bridge socket,
// `halvo invoke`, `halvo events`, a second start with a deep link, exit codes.
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp.h"
#include "testkit_paths.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path kBinary = fs::path(HALVO_BINARY_DIR) / "bin" / "halvo";

class Child {
 public:
  Child(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
    std::vector<char*> argv;
    std::string program = kBinary.string();
    argv.push_back(program.data());
    std::vector<std::string> copy(args);
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // The exit code, or none when the child is still running after `limit`.
  std::optional<int> wait(std::chrono::milliseconds limit = 30s) {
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
  Run run(const std::vector<std::string>& args) {
    auto o = out / ("run" + std::to_string(++runs) + ".out"), e = out / ("run" + std::to_string(runs) + ".err");
    Child c(args, o, e);
    auto code = c.wait();
    return {code.value_or(-1), lines_of(o), lines_of(e)};
  }
  // Waits until `file` holds a line equal to `line`.
  static bool wait_for_line(const fs::path& file, const std::string& line) {
    auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
      for (auto& l : lines_of(file))
        if (l == line) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
};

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
  EXPECT_EQ(nlohmann::json::parse(r.out[0]).size(), 398u);
  r = run({"--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(r.out.empty());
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
  auto window = nlohmann::json::parse(r.out.at(0));
  EXPECT_EQ(window["title"], "Halvo | Your Data - Simplified");
  auto actions = window["actions"].get<std::vector<std::string>>();
  ASSERT_EQ(actions.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(actions.begin(), actions.begin() + 3),
            (std::vector<std::string>{"focus", "show", "unminimize"}));

  EXPECT_EQ(run({"exit", "3"}).code, 0);
  EXPECT_EQ(app.wait(), 3);
  EXPECT_EQ(events.wait(), 0);

  std::vector<nlohmann::json> callbacks;
  for (auto& l : lines_of(ev_out)) {
    auto e = nlohmann::json::parse(l);
    if (e["event"] == "withings-oauth-callback") callbacks.push_back(e["payload"]);
  }
  EXPECT_EQ(callbacks, std::vector<nlohmann::json>{"a b"});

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

// Alive now: a zombie counts as gone.
bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!stat || !std::getline(stat, line)) return false;
  auto close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || (line[close + 2] != 'Z' && line[close + 2] != 'X');
}

TEST_F(AppProcess, ExitEndsTheChildrenOfRunningCommandsAtOnce) {
  // A package manager and a cargo that ignore TERM and hang with a child of their own.
  halvo::test::TempDir tools{"halvo-tools"};
  const auto pids = tools / "pids";
  for (const char* name : {"pnpm", "cargo"}) {
    auto p = tools.write(std::string("bin/") + name, "#!/bin/sh\ntrap '' TERM\nsleep 600 &\necho $! >> '" +
                                                         pids.string() + "'\necho $$ >> '" + pids.string() + "'\nwait\n");
    fs::permissions(p, fs::perms::owner_all);
  }
  halvo::test::ScopedEnv path{"PATH", (tools / "bin").string() + ":/usr/bin:/bin"};
  halvo::test::ScopedEnv cargo{"CARGO", std::nullopt};

  auto app_out = out / "app.out", app_err = out / "app.err";
  Child app({}, app_out, app_err);
  ASSERT_TRUE(wait_for_line(app_out, "✅ Log Event Handler initialized"));
  Child managers({"invoke", "get_package_managers"}, out / "managers.out", out / "managers.err");
  Child status({"invoke", "get_code_quality_status"}, out / "status.out", out / "status.err");
  std::vector<pid_t> started;
  for (int i = 0; i < 2000 && started.size() < 4; ++i) {
    std::this_thread::sleep_for(5ms);
    started.clear();
    for (auto& l : lines_of(pids)) started.push_back(std::stoi(l));
  }
  ASSERT_EQ(started.size(), 4u) << halvo::test::read_file(app_err);

  EXPECT_EQ(run({"exit", "0"}).code, 0);
  EXPECT_EQ(app.wait(1s), 0) << "the instance is still running a second after the exit request";
  // The kills were sent before the instance ended; they take effect in a moment.
  auto until = std::chrono::steady_clock::now() + 1s;
  auto any_alive = [&] { return std::any_of(started.begin(), started.end(), alive); };
  while (any_alive() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  for (pid_t p : started) EXPECT_FALSE(alive(p)) << p << " outlived the instance";
  for (pid_t p : started)
    if (alive(p)) ::kill(p, SIGKILL);
  managers.wait(5s);
  status.wait(5s);
}

// Sends one frame on the running instance's socket and returns the answer line.
std::string ask_raw(const fs::path& socket, const std::string& frame) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    std::string text = frame + "\n";
    for (std::string_view rest = text; !rest.empty();) {
      ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    char c;
    while (::recv(fd, &c, 1, 0) == 1 && c != '\n') answer += c;
  }
  ::close(fd);
  return answer;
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
    auto answer = nlohmann::json::parse(ask_raw(socket, frame));
    EXPECT_EQ(answer["ok"], false) << frame.substr(0, 60);
    EXPECT_TRUE(answer["error"].is_string()) << frame.substr(0, 60);
  }
  EXPECT_EQ(app.wait(100ms), std::nullopt) << "the instance still runs";

  for (const std::string code : {"300", "256", "-1"}) {
    auto r = run({"exit", code});
    EXPECT_NE(r.code, 0) << code;
    ASSERT_FALSE(r.err.empty()) << code;
  }
  EXPECT_EQ(nlohmann::json::parse(ask_raw(socket, R"({"op":"exit","code":300})")),
            (nlohmann::json{{"ok", false}, {"error", "malformed request: exit code must be between 0 and 255, not 300"}}));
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

}  // namespace
