// The sliding window of the rate limiter on a clock that moves only when a wait asks it to:
// what a call takes at once, how long it waits, that requests under way hold their place, and
// that threads together never start more than the limit allows in any window.
#include "support/sync/rate_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "testkit/step_clock.h"

namespace halvo::sync {
namespace {

using namespace std::chrono_literals;
using TimePoint = RateLimiter::TimePoint;

TEST(RateLimiter, TakesWhatTheWindowHoldsAndWaitsForTheOldestEndToLeaveIt) {
  test::StepClock clock;
  const TimePoint t0 = clock.now();
  RateLimiter limiter(clock);
  const RateLimit limit{10, 1s};

  auto first = limiter.begin(15, limit);
  EXPECT_EQ(first.count(), 10u);  // as many as the window holds, at once
  EXPECT_EQ(clock.now(), t0);
  clock.advance(100ms);
  first.end();

  // The window is full of ends until a second after them.
  auto second = limiter.begin(5, limit);
  EXPECT_EQ(second.count(), 5u);
  EXPECT_EQ(clock.now(), t0 + 1100ms);
  EXPECT_EQ(clock.waits(), std::vector<TimePoint>{t0 + 1100ms});
  second.end();

  // Room for five beside the five ends still within the window: no wait.
  auto third = limiter.begin(20, limit);
  EXPECT_EQ(third.count(), 5u);
  EXPECT_EQ(clock.waits().size(), 1u);
  third.end();

  EXPECT_EQ(limiter.begin(0, limit).count(), 0u);  // nothing asked, nothing waited for
  EXPECT_EQ(clock.waits().size(), 1u);
}

TEST(RateLimiter, EachCallCountsTheRequestsOfAllUnderItsOwnLimit) {
  struct Case {
    const char* what;
    RateLimit before, after;
    std::size_t want_count;
    std::chrono::nanoseconds want_wait;  // from the ends of the first requests
  } cases[] = {
      {"a wider window keeps the ends longer", {4, 1s}, {4, 3s}, 4, 3s},
      {"a larger count makes room at once", {4, 1s}, {6, 1s}, 2, 0s},
      {"a smaller count waits for the window to empty", {4, 1s}, {2, 1s}, 2, 1s},
      {"a count of 0 counts as 1", {4, 1s}, {0, 1s}, 1, 1s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::StepClock clock;
    RateLimiter limiter(clock);
    limiter.begin(4, c.before).end();
    const TimePoint ended = clock.now();
    auto next = limiter.begin(8, c.after);
    EXPECT_EQ(next.count(), c.want_count);
    EXPECT_EQ(clock.now() - ended, c.want_wait);
  }
}

TEST(RateLimiter, RequestsUnderWayHoldTheirPlaceUntilTheyEnd) {
  test::StepClock clock;
  RateLimiter limiter(clock);
  const RateLimit limit{2, 1s};
  auto held = limiter.begin(2, limit);
  ASSERT_EQ(held.count(), 2u);

  TimePoint started{};
  std::size_t taken = 0;
  std::thread late([&] {
    auto starts = limiter.begin(1, limit);
    taken = starts.count();
    started = clock.now();
  });
  // The late request waits for an end, however long the first two take.
  ASSERT_TRUE(clock.await_open_waits(1));
  clock.advance(5s);
  const TimePoint ended = clock.now();
  held.end();
  late.join();
  EXPECT_EQ(taken, 1u);
  EXPECT_EQ(started, ended + 1s);  // and then for the ends to leave the window
}

// Threads asking at once: wherever the clock stands when a start is noted, no window of the
// limit's length holds more starts than the limit.
TEST(RateLimiter, ThreadsTogetherNeverStartMoreThanTheLimitInAWindow) {
  test::StepClock clock;
  RateLimiter limiter(clock);
  const RateLimit limit{5, 1s};
  Mutex mutex;
  std::vector<std::pair<TimePoint, std::size_t>> starts;  // guarded by `mutex`
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        auto s = limiter.begin(static_cast<std::size_t>(1 + (t + i) % 3), limit);
        {
          Lock lock(mutex);
          starts.emplace_back(clock.now(), s.count());
        }
        if (i % 4 == 0) clock.advance(50ms);
      }
    });
  }
  for (auto& t : threads) t.join();
  Lock lock(mutex);
  std::sort(starts.begin(), starts.end());
  ASSERT_EQ(starts.size(), 8u * 40u);
  for (const auto& [at, n] : starts) {
    EXPECT_GE(n, 1u);
    std::size_t in_window = 0;
    for (const auto& [other, m] : starts)
      if (other <= at && other > at - limit.window) in_window += m;
    EXPECT_LE(in_window, limit.count);
  }
}

}  // namespace
}  // namespace halvo::sync
