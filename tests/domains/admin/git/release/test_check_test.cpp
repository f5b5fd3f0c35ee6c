// The test check on real cargo projects: a passing, a failing and a slow
// crate without dependencies, built offline in a temporary cargo home.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <thread>

#include <gtest/gtest.h>

#include "check_support.h"
#include "domains/admin/git/release/checks/checks.h"
#include "domains/admin/git/release/checks/test_runner.h"
#include "release_fixture.h"
#include "testkit/command_harness.h"
#include "testkit/result_matchers.h"
#include "testkit/outside.h"

namespace halvo::release {
namespace {

using git::testing::ScopedCwd;
namespace fs = std::filesystem;

class TestCheck : public ::testing::Test {
 protected:
  // A crate in the temporary folder whose only test runs `body`.
  void make_crate(const std::string& body) {
    testing::write_file(dir.path() / "Cargo.toml",
                        "[package]\nname = \"fixture\"\nversion = \"0.1.0\"\nedition = \"2021\"\n\n[dependencies]\n");
    testing::write_file(dir.path() / "src" / "lib.rs",
                        "#[cfg(test)]\nmod tests {\n    #[test]\n    fn it_runs() {\n        " + body + "\n    }\n}\n");
  }
  // Builds the tests beforehand, so a short limit measures only the run.
  void prebuild() {
    auto built = process::system_runner().run({.program = "cargo", .args = {"test", "--no-run", "--offline"}});
    ASSERT_TRUE(built && built->success()) << (built ? built->err : built.error().text());
  }
  // Processes whose program lies in the temporary target folder.
  int fixture_processes() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc")) {
      std::error_code ec;
      auto exe = fs::read_symlink(e.path() / "exe", ec);
      if (!ec && exe.string().starts_with(dir.path().string())) ++n;
    }
    return n;
  }

  test::TempDir dir{"halvo-cargo"};
  test::ScopedEnv home{"CARGO_HOME", (dir.path() / "cargo-home").string()};
  test::ScopedEnv target{"CARGO_TARGET_DIR", (dir.path() / "target").string()};
  test::ScopedEnv offline{"CARGO_NET_OFFLINE", "true"};
  ScopedCwd cwd{(fs::create_directories(dir.path()), dir.path())};
  testing::CapturedLog log;
};

TEST_F(TestCheck, PassingCrate) {
  make_crate("assert_eq!(2 + 2, 4);");
  auto r = run_test_check(test::outside());
  EXPECT_EQ(r, (ValidationResult{"Tests", true, {}, {}, {}, {}}));
  EXPECT_TRUE(log.has("Tests passed using command: cargo"));
  EXPECT_TRUE(log.has("✅ Tests passed (exit code 0)"));
  EXPECT_TRUE(log.has("🔍 FINAL RESULT: passed=true, check_name='Tests', errors=0, warnings=0"));
  bool stdout_logged = false;
  for (const auto& m : log.messages("cargo-test-stdout")) stdout_logged = stdout_logged || m.starts_with("STDOUT: ");
  EXPECT_TRUE(stdout_logged);
}

TEST_F(TestCheck, FailingCrateThroughTheCommand) {
  make_crate("assert_eq!(2 + 2, 5);");
  test::CommandHarness commands{register_release_commands};
  auto e = commands.ok_json("validate_tests");
  EXPECT_EQ(e["success"], true);
  const auto& r = e["data"];
  EXPECT_EQ(r["passed"], false);
  ASSERT_EQ(r["errors"].size(), 1u);
  EXPECT_EQ(r["errors"][0]["id"], "tests_failed");
  // The second command ("src-vessa" does not exist) cannot start; the code of the first stays.
  EXPECT_EQ(r["errors"][0]["message"], "Tests failed (exit code 101)");
  EXPECT_EQ(r["errors"][0]["description"], "At least one test failed or compilation error occurred");
  EXPECT_TRUE(log.has("cargo test exit code: 101"));
}

TEST_F(TestCheck, SlowCrateIsEndedAtTheLimitWithItsProcessGroup) {
  make_crate("std::thread::sleep(std::time::Duration::from_secs(120));");
  prebuild();
  const auto started = std::chrono::steady_clock::now();
  auto r = run_test_check(test::outside(), std::chrono::milliseconds(1500));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
  EXPECT_EQ(r.passed, false);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0].message, "Tests could not be executed");
  EXPECT_EQ(r.errors[0].description, "Command did not return an exit code (timeout or launch error)");
  EXPECT_TRUE(log.has("Command timed out after 1500ms: cargo"));
  // The limit answers only once the killed group is gone.
  EXPECT_EQ(fixture_processes(), 0);
}

// A test command that ignores TERM and starts three children, one of them in a session of
// its own: when the limit answers, none of the four runs any more.
TEST_F(TestCheck, LimitEndsEveryProcessOfTheCommandBeforeItAnswers) {
  const auto pids = dir.path() / "pids";
  const auto cargo = dir.path() / "bin" / "cargo";
  testing::write_file(cargo, "#!/bin/sh\ntrap '' TERM\n"
                             "sleep 600 & echo $! >> '" + pids.string() + "'\n"
                             "setsid sleep 600 & echo $! >> '" + pids.string() + "'\n"
                             "sh -c \"trap '' TERM; sleep 600\" & echo $! >> '" + pids.string() + "'\n"
                             "echo $$ >> '" + pids.string() + "'\nwait\n");
  fs::permissions(cargo, fs::perms::owner_all);
  test::ScopedEnv path{"PATH", (dir.path() / "bin").string() + ":/usr/bin:/bin"};
  auto r = run_test_check(test::outside(), std::chrono::milliseconds(1500));
  EXPECT_EQ(r.errors.at(0).message, "Tests could not be executed");
  std::vector<pid_t> started;
  std::ifstream in(pids);
  for (long p; in >> p;) started.push_back(static_cast<pid_t>(p));
  ASSERT_EQ(started.size(), 4u);
  for (pid_t p : started) {
    std::ifstream stat("/proc/" + std::to_string(p) + "/stat");
    std::string line;
    const bool alive = stat && std::getline(stat, line) && line.rfind(')') != std::string::npos &&
                       line[line.rfind(')') + 2] != 'Z';
    EXPECT_FALSE(alive) << p << " still runs: " << line;
    if (alive) ::kill(p, SIGKILL);
  }
}

TEST_F(TestCheck, RunnerSetsRustflagsAndTheFolder) {
  fs::create_directories(dir.path() / "src-vessa");
  test::ScopedEnv flags{"RUSTFLAGS", "-Dwarnings"};
  auto run = run_test_command(test::outside(), "sh", {"-c", "echo \"$RUSTFLAGS\"; pwd -P"}, "src-vessa", std::chrono::seconds(10));
  ASSERT_THAT(run, IsOk());
  EXPECT_EQ(run->out, "-Awarnings\n" + fs::canonical(dir.path() / "src-vessa").string() + "\n");
  EXPECT_TRUE(log.has("Setting working directory to: src-vessa"));
  EXPECT_FALSE(run_test_command(test::outside(), "sh", {}, "missing", std::chrono::seconds(10)));
}

}  // namespace
}  // namespace halvo::release
