// The scope configuration file of the repository: what loading and saving
// leave beside it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>

#include "domains/admin/git/commit/scopes/scope_config_file.h"
#include "platform/paths/scratch.h"
#include "testkit/temp.h"

namespace halvo::commit {
namespace {

namespace fs = std::filesystem;

// Temporaries that killed saves left beside `.commit-scopes.yml` go when the
// file is next loaded or saved; one of a live process (a save under way) stays.
TEST(ScopeConfigFile, LoadsAndSavesSweepStaleTemporaries) {
  test::TempDir dir;
  const std::string prefix = "..commit-scopes.yml.tmp-";  // the atomic writer's ".<name>.tmp-<pid>-<n>"
  const std::vector<std::pair<std::string, std::function<void()>>> roads = {
      {"save", [&] { ASSERT_TRUE(save_commit_scope_config(default_commit_scope_config(), dir.path())); }},
      {"load", [&] { ASSERT_TRUE(load_commit_scope_config(dir.path())); }},
  };
  for (const auto& [road, run] : roads) {
    const auto dead = std::to_string(platform_test::ended_pid());
    const auto stale = dir / (prefix + dead + "-3"), live = dir / (prefix + std::to_string(::getpid()) + "-99");
    const auto other = dir / ("..commit-scopes.json.tmp-" + dead + "-0");  // not this file's
    for (const auto& p : {stale, live, other}) std::ofstream(p) << "version: 1\n";
    run();
    EXPECT_FALSE(fs::exists(stale)) << road;
    EXPECT_TRUE(fs::exists(live)) << road;
    EXPECT_TRUE(fs::exists(other)) << road;
    fs::remove(live);
    fs::remove(other);
  }
}

}  // namespace
}  // namespace halvo::commit
