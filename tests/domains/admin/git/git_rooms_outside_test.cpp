/*
 * Binds the command registrations of several git rooms to a fake runner and a fixed set of
 * settings, then looks at the commands that reached the fake. No real git runs: the fake records
 * each call, and the tests compare program, time limit and child environment with what the
 * settings hold. The first test takes one command after another through the same checks, and the
 * second pins the text appended to parameters the settings already carry.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "domains/admin/git/branch/register.h"
#include "domains/admin/git/release/register.h"
#include "domains/admin/git/shared/git_process.h"
#include "domains/admin/git/shared/register.h"
#include "platform/process/process.h"
#include "support/json/value.h"
#include "testkit/command_harness.h"
#include "testkit/outside.h"

namespace halvo::git {
namespace {

using Json = json::Value;

// Every git room starts git through the runner it was built with, and what
// git's child gets from the settings (the time limit, the place of the
// pinned output settings after those GIT_CONFIG_COUNT already passes) comes
// from the room's settings, not from the process environment.
TEST(GitRooms, StartGitThroughTheRoomsRunnerWithTheRoomsSettings) {
  struct Case {
    const char* room;
    std::function<void(shell::Dispatcher&, const Outside&)> bind;
    const char* command;
    Json args;
  };
  const std::vector<Case> cases = {
      {"shared git", register_git_commands, "shared_git_get_current_branch", Json::object()},
      {"shared git, a folder of its own", register_git_commands, "git_validate_repository", {{"path", "/somewhere"}}},
      {"tags", register_git_commands, "diagnose_git_environment", Json::object()},
      {"tags, a tag manager", register_git_commands, "get_git_remotes", {{"path", "/somewhere"}}},
      {"branches", branch::register_branch_commands, "get_branch_status", Json::object()},
      {"release", release::register_release_commands, "get_commit_history", Json::object()},
      {"release checks", release::register_release_commands, "validate_git_status", Json::object()},
      {"changed files", release::register_release_commands, "get_changed_files", Json::object()},
  };
  // A count of 5 means entries 0 to 4 are taken, so the first pinned setting has to land at index
  // 5. The two time limits differ, so that a call given the wrong one shows.
  const test::FixedSettings settings{
      {"GIT_CONFIG_COUNT", "5"}, {"HALVO_GIT_TIMEOUT_SECS", "7"}, {"HALVO_GIT_NETWORK_TIMEOUT_SECS", "9"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.room);
    // Each call fails as git does outside a repository. The command's own answer is therefore
    // dropped below, and only the recorded calls count.
    process::FakeRunner fake([](const process::Command&) -> Result<process::Outcome> {
      return process::exited(128, "", "fatal: not here\n");
    });
    test::CommandHarness commands{[&](shell::Dispatcher& d) {
      c.bind(d, test::outside().with_runner(fake).with_settings(settings));
    }};
    (void)commands.invoke(c.command, c.args);
    const auto calls = fake.calls();
    ASSERT_FALSE(calls.empty()) << c.command << " started git elsewhere";
    for (const auto& call : calls) {
      EXPECT_EQ(call.program, "git");
      auto sub = git_subcommand_index(call.args);
      // Without a subcommand in the arguments `sub` is empty, `network` is false and the 7 second
      // limit is expected.
      const bool network = sub && is_network_subcommand(call.args[*sub]);
      EXPECT_EQ(call.timeout, std::chrono::seconds(network ? 9 : 7));
      if (call.env_set.contains("GIT_CONFIG_COUNT")) {
        EXPECT_EQ(call.env_set.at("GIT_CONFIG_KEY_5"), "log.showSignature");
        // Index 0 belongs to the entries already counted, so writing it would replace one of them.
        EXPECT_FALSE(call.env_set.contains("GIT_CONFIG_KEY_0"));
      }
    }
  }
}

// The settings' GIT_CONFIG_PARAMETERS, where they hold one, gets the pinned
// settings at its end.
TEST(GitRooms, PinnedSettingsFollowTheParametersTheSettingsHold) {
  process::FakeRunner fake([](const process::Command&) -> Result<process::Outcome> { return process::exited(0, "main\n"); });
  const test::FixedSettings settings{{"GIT_CONFIG_PARAMETERS", "'user.name=Una'"}};
  test::CommandHarness commands{
      [&](shell::Dispatcher& d) { register_git_commands(d, test::outside().with_runner(fake).with_settings(settings)); }};
  EXPECT_EQ(commands.ok("shared_git_get_current_branch"), "\"main\"");
  const auto calls = fake.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_THAT(calls[0].env_set.at("GIT_CONFIG_PARAMETERS"),
              ::testing::StartsWith("'user.name=Una' 'log.showSignature=false'"));
  // The parameters variable alone carries the pinned settings here, as these settings hold no
  // count to continue.
  EXPECT_FALSE(calls[0].env_set.contains("GIT_CONFIG_COUNT"));
}

}  // namespace
}  // namespace halvo::git
