// The registry version cache beside the project folder.
#include <gtest/gtest.h>

#include "domains/admin/dependencies_update/services/version_cache.h"
#include "platform/files/cycle_lock.h"
#include "support/time/clock.h"
#include "testkit/scoped_cwd.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"

namespace halvo::dependencies_update {
namespace {

namespace fs = std::filesystem;

// A save keeps what another process cached since this one loaded the file,
// unless that cache has expired; its own entries win for a shared name.
TEST(VersionCacheFile, ASaveKeepsWhatAnotherProcessCachedMeanwhile) {
  test::TempDir dir;
  fs::create_directories(dir / "project");
  test::ScopedCwd cwd(dir / "project");
  const time::TestClock clock(time::Instant{} + std::chrono::seconds(1740787200));
  const auto now = VersionCache::fresh(clock).timestamp;
  ASSERT_EQ(now, 1740787200u);
  struct Case {
    std::string on_disk;
    std::map<std::string, std::string> expected;
    std::uint64_t timestamp;
  };
  const std::vector<Case> cases = {
      {R"({"versions":{"left":"1.0.0","mine":"0.1.0"},"timestamp":)" + std::to_string(now - 60) +
           R"(,"cache_duration":3600})",
       {{"left", "1.0.0"}, {"mine", "2.0.0"}},
       now - 60},
      {R"({"versions":{"old":"1.0.0"},"timestamp":)" + std::to_string(now - 7200) + R"(,"cache_duration":3600})",
       {{"mine", "2.0.0"}},
       now},
      {"not json", {{"mine", "2.0.0"}}, now},
  };
  for (const auto& c : cases) {
    dir.write(".version_cache.json", c.on_disk);
    VersionCache mine{{{"mine", "2.0.0"}}, now, 3600};
    ASSERT_TRUE(save_version_cache(clock, mine));
    auto saved = json::from_text<VersionCache>(test::read_file(dir / ".version_cache.json"));
    ASSERT_THAT(saved, IsOk());
    EXPECT_EQ(saved->versions, c.expected) << c.on_disk;
    EXPECT_EQ(saved->timestamp, c.timestamp) << c.on_disk;
    EXPECT_FALSE(fs::exists(dir / "..version_cache.json.lock"));
  }
}

// What is on disk is read and merged under the file's cycle lock: while the
// save reads the cache (and asks the clock whether it has expired), another
// process cannot take the lock.
TEST(VersionCacheFile, ASaveHoldsTheLockWhileItMerges) {
  test::TempDir dir;
  fs::create_directories(dir / "project");
  test::ScopedCwd cwd(dir / "project");
  struct LockProbe final : time::Clock {
    time::TestClock base{time::Instant{} + std::chrono::seconds(1740787200)};
    mutable std::optional<bool> lock_was_free;
    time::Instant now() const override {
      if (!lock_was_free)
        lock_was_free = files::CycleLock::acquire(fs::path("..") / ".version_cache.json", std::chrono::milliseconds(0))
                            .has_value();
      return base.now();
    }
    std::chrono::steady_clock::time_point monotonic() const override { return base.monotonic(); }
    time::Zone local_zone() const override { return base.local_zone(); }
  } probe;
  const auto now = VersionCache::fresh(probe.base).timestamp;
  dir.write(".version_cache.json",
            R"({"versions":{"left":"1.0.0"},"timestamp":)" + std::to_string(now - 60) + R"(,"cache_duration":3600})");
  ASSERT_TRUE(save_version_cache(probe, VersionCache{{{"mine", "2.0.0"}}, now, 3600}));
  ASSERT_TRUE(probe.lock_was_free.has_value());
  EXPECT_FALSE(*probe.lock_was_free);
}

}  // namespace
}  // namespace halvo::dependencies_update
