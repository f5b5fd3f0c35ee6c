/*
 * Checks what get_system_info gathers: the platform, the working folder with its parent as project
 * root, and version lines obtained by running programs. Most tests hand it a runner that answers
 * from a table and records its calls, so results and the order of the probes can be compared
 * without the real tools. The working directory belongs to the whole process, so a ScopedCwd has
 * to stay alive through the call under test. One test registers the commands without a runner of
 * its own and reads what the machine's own git answers.
 */
#include <gtest/gtest.h>

#include <map>

#include "domains/admin/git/cleanup/register.h"
#include "domains/admin/git/cleanup/infrastructure/system.h"
#include "domains/admin/git/git_sandbox.h"
#include "support/json/value.h"
#include "testkit/command_harness.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"
#include "domains/admin/git/git_for_tests.h"

namespace halvo::cleanup {
namespace {

namespace fs = std::filesystem;
using git::testing::ScopedCwd;

// Programs answer from a table; a program not in it cannot be started.
process::FakeRunner table_runner(std::map<std::string, Result<process::Outcome>> answers) {
  return process::FakeRunner([answers](const process::Command& c) -> Result<process::Outcome> {
    auto it = answers.find(c.program);
    if (it == answers.end()) return fail("Program not found: " + c.program);
    return it->second;
  });
}

TEST(CleanupSystemInfo, ProbesAndTheirOutcomes) {
  test::TempDir dir("halvo-sysinfo");
  fs::create_directories(dir.path() / "a" / "b");
  ScopedCwd in(dir.path() / "a" / "b");
  // Each row is a different outcome: uname and git lose the CRLF and whatever follows it, node is
  // dropped for its exit code 1, python steps in for the absent python3, and the 0xff byte makes
  // rustc's seven bytes invalid UTF-8.
  auto runner = table_runner({{"uname", process::exited(0, "Linux 6.1\r\nmore\n")},
                              {"git", process::exited(0, "git version 2.39.5\r\n")},
                              {"node", process::exited(1, "v20.0.0\n")},
                              {"python", process::exited(0, " Python 3.11.2 \n")},
                              {"rustc", process::exited(0, std::string("rustc \xff", 7))}});
  auto info = get_system_info(test::outside().with_runner(runner));
  ASSERT_THAT(info, IsOk());
  EXPECT_EQ(info->os, "linux");
  EXPECT_FALSE(info->arch.empty());
  EXPECT_EQ(info->version, "Linux 6.1");
  EXPECT_EQ(info->git_version, "git version 2.39.5");
  EXPECT_EQ(info->node_version, std::nullopt);          // exited non-zero
  EXPECT_EQ(info->python_version, "Python 3.11.2");     // python3 missing
  EXPECT_EQ(info->rust_version, std::nullopt);          // not UTF-8
  EXPECT_EQ(fs::path(info->current_dir), fs::canonical(dir.path() / "a" / "b"));
  EXPECT_EQ(fs::path(info->project_root), fs::canonical(dir.path() / "a"));
  std::vector<std::string> programs;
  for (const auto& c : runner.calls()) {
    programs.push_back(c.program);
    EXPECT_TRUE(c.timeout.has_value());
  }
  EXPECT_EQ(programs, (std::vector<std::string>{"uname", "git", "node", "python3", "python", "rustc"}));
}

TEST(CleanupSystemInfo, VersionLineEdges) {
  // An empty first line before a line feed stays an empty version, while no output at all gives
  // `Unknown`. The exit code 3 used below shows that os_version takes the text although uname
  // failed.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {"\r\nsecond", ""}, {"no line feed", "no line feed"}, {"", "Unknown"}, {std::nullopt, "Unknown"}};
  for (const auto& [out, expected] : cases) {
    std::map<std::string, Result<process::Outcome>> answers;
    if (out) answers.emplace("uname", process::exited(3, *out));
    auto runner = table_runner(answers);
    EXPECT_EQ(os_version(runner), expected) << out.value_or("(cannot start)");
  }
}

TEST(CleanupSystemInfo, RootHasNoProjectRoot) {
  ScopedCwd in("/");
  auto runner = table_runner({});
  EXPECT_EQ(get_system_info(test::outside().with_runner(runner)).error().text(), "Failed to get project root directory");
  // One call: finding no parent for `/` ends the work before the git, node, python and rust
  // probes.
  EXPECT_EQ(runner.calls().size(), 1u);
}

TEST(CleanupSystemInfo, CommandAnswersAllNineKeys) {
  test::CommandHarness commands{register_cleanup_commands};
  auto r = commands.invoke("get_system_info");
  ASSERT_THAT(r, IsOk());
  EXPECT_TRUE(r->starts_with(R"({"os":"linux","arch":")")) << *r;
  for (const char* key : {"\"version\":", "\"git_version\":\"git version", "\"node_version\":", "\"python_version\":",
                          "\"rust_version\":", "\"current_dir\":", "\"project_root\":"})
    EXPECT_NE(r->find(key), std::string::npos) << key;
}

// The command probes through the runner the room was built with.
TEST(CleanupSystemInfo, TheCommandProbesThroughTheRoomsRunner) {
  // node, python3, python and rustc are not in the table but are still tried, which with uname and
  // git makes the six calls counted at the end.
  auto runner = table_runner({{"uname", process::exited(0, "Probe OS 1.0\n")},
                              {"git", process::exited(0, "git version 9.9.9\n")}});
  test::CommandHarness commands{
      [&](shell::Dispatcher& d) { register_cleanup_commands(d, test::outside().with_runner(runner)); }};
  auto info = commands.ok_json("get_system_info");
  EXPECT_EQ(info["version"], "Probe OS 1.0");
  EXPECT_EQ(info["git_version"], "git version 9.9.9");
  EXPECT_TRUE(info["node_version"].is_null());
  EXPECT_TRUE(info["rust_version"].is_null());
  EXPECT_EQ(runner.calls().size(), 6u);
}

}  // namespace
}  // namespace halvo::cleanup
