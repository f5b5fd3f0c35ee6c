// The sliding window of the rate limiter on a clock that moves only when a wait asks it to:
// what a call takes at once, how long it waits, that requests under way hold their place, that
// requests that never reached the service leave no trace, that a deadline bounds the wait, and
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

// Only requests that reached the service count: the others end without a trace, and a wait
// for an end is over as soon as a request under way ends unsent.
TEST(RateLimiter, RequestsThatNeverReachedTheServiceLeaveNoTrace) {
  test::StepClock clock;
  const TimePoint t0 = clock.now();
  RateLimiter limiter(clock);
  const RateLimit limit{10, 1s};

  auto first = limiter.begin(10, limit);
  ASSERT_EQ(first.count(), 10u);
  first.end(3);  // seven never went out
  auto second = limiter.begin(10, limit);
  EXPECT_EQ(second.count(), 7u);  // beside the three in the window, at once
  second.end(0);
  for (int i = 0; i < 50; ++i) limiter.begin(7, limit).end(0);  // a run of failures holds nothing
  auto third = limiter.begin(10, limit);
  EXPECT_EQ(third.count(), 7u);
  third.end(20);  // more than were started count as all of them
  EXPECT_EQ(limiter.begin(1, limit).count(), 1u);
  EXPECT_EQ(clock.now(), t0 + 1s);  // the ten that reached fill the window until a second on
  EXPECT_EQ(clock.waits(), std::vector<TimePoint>{t0 + 1s});

  // Waiting for an end: the one under way ends unsent, and the window is free at once.
  test::StepClock clock2;
  const TimePoint t1 = clock2.now();
  RateLimiter limiter2(clock2);
  auto held = limiter2.begin(2, {2, 1s});
  std::size_t taken = 0;
  std::thread late([&] { taken = limiter2.begin(2, {2, 1s}).count(); });
  ASSERT_TRUE(clock2.await_open_waits(1));
  held.end(0);
  late.join();
  EXPECT_EQ(taken, 2u);
  EXPECT_EQ(clock2.now(), t1);
  EXPECT_TRUE(clock2.waits().empty());
}

TEST(RateLimiter, ADeadlineBoundsTheWait) {
  struct Case {
    const char* what;
    bool ended;                       // the two before have ended at t0 (else still under way)
    std::chrono::nanoseconds wanted;  // the deadline, from t0
    std::size_t want_count;
    std::chrono::nanoseconds want_at;  // where the clock stands after begin()
    bool want_waited;
  } cases[] = {
      {"the window opens before the deadline", true, 3s, 2, 1s, true},
      {"the window opens at the deadline", true, 1s, 2, 1s, true},
      {"the deadline comes first", true, 400ms, 0, 400ms, true},
      {"every request under way: waits for the deadline alone", false, 2s, 0, 2s, true},
      {"a deadline already past, and no room", true, -1s, 0, 0s, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::StepClock clock;
    const TimePoint t0 = clock.now();
    RateLimiter limiter(clock);
    const RateLimit limit{2, 1s};
    auto before = limiter.begin(2, limit);
    if (c.ended) before.end();
    auto starts = limiter.begin(2, limit, t0 + c.wanted);
    EXPECT_EQ(starts.count(), c.want_count);
    EXPECT_EQ(clock.now() - t0, c.want_at);
    EXPECT_EQ(starts.waited(), c.want_waited);
  }
  // With room, a start is taken at once whatever the deadline.
  test::StepClock clock;
  RateLimiter limiter(clock);
  auto starts = limiter.begin(3, {2, 1s}, clock.now() - 1s);
  EXPECT_EQ(starts.count(), 2u);
  EXPECT_FALSE(starts.waited());
  EXPECT_TRUE(clock.waits().empty());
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
