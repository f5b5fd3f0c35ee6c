#pragma once
// A clock for a rate limiter under test (sync::RateLimiter::Clock) that never sleeps: a wait
// for a time moves the clock there at once and is noted; a wait without one (every request
// under way) waits for an end as the steady clock does. The test moves the clock too.
#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "support/sync/mutex.h"
#include "support/sync/rate_limiter.h"

namespace halvo::test {

class StepClock final : public sync::RateLimiter::Clock {
 public:
  using TimePoint = sync::RateLimiter::TimePoint;

  explicit StepClock(TimePoint start = TimePoint{} + std::chrono::hours(1)) : now_(start) {}

  TimePoint now() const override {
    sync::Lock lock(mutex_);
    return now_;
  }
  void wait(sync::CondVar& wake, sync::Lock& lock, std::optional<TimePoint> until) const override {
    if (!until) {
      {
        sync::Lock own(mutex_);
        ++open_waits_;
      }
      woken_.notify_all();
      wake.wait(lock);
      return;
    }
    sync::Lock own(mutex_);
    waits_.push_back(*until);
    if (now_ < *until) now_ = *until;
  }

  void advance(std::chrono::nanoseconds d) {
    sync::Lock lock(mutex_);
    now_ += d;
  }
  // The times waited for, in order.
  std::vector<TimePoint> waits() const {
    sync::Lock lock(mutex_);
    return waits_;
  }
  // Waits (up to `limit`, which only bounds a hang) until `n` waits for an end have begun.
  bool await_open_waits(std::size_t n, std::chrono::seconds limit = std::chrono::seconds(60)) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    sync::Lock lock(mutex_);
    while (open_waits_ < n)
      if (woken_.wait_until(lock, until) == std::cv_status::timeout) return open_waits_ >= n;
    return true;
  }

 private:
  mutable sync::Mutex mutex_;
  mutable sync::CondVar woken_;
  mutable TimePoint now_ HALVO_GUARDED_BY(mutex_);
  mutable std::vector<TimePoint> waits_ HALVO_GUARDED_BY(mutex_);
  mutable std::size_t open_waits_ HALVO_GUARDED_BY(mutex_) = 0;
};

}  // namespace halvo::test
