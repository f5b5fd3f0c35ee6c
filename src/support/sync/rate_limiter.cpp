#include "support/sync/rate_limiter.h"

#include <algorithm>

namespace halvo::sync {
namespace {

class SteadyClock final : public RateLimiter::Clock {
 public:
  RateLimiter::TimePoint now() const override { return std::chrono::steady_clock::now(); }
  void wait(CondVar& wake, Lock& lock, std::optional<RateLimiter::TimePoint> until) const override {
    if (until)
      wake.wait_until(lock, *until);
    else
      wake.wait(lock);
  }
};

}  // namespace

const RateLimiter::Clock& RateLimiter::steady() {
  static const SteadyClock clock;
  return clock;
}

void RateLimiter::Starts::end(std::size_t reached) {
  if (count_ == 0) return;
  limiter_->finish(count_, std::min(reached, count_));
  count_ = 0;
}

RateLimiter::Starts RateLimiter::begin(std::size_t wanted, RateLimit limit, std::optional<TimePoint> deadline) {
  if (wanted == 0) return Starts(*this, 0);
  const std::size_t most = std::max<std::size_t>(limit.count, 1);
  Lock lock(mutex_);
  bool waited = false;
  for (;;) {
    const TimePoint now = clock_.now();
    while (!ended_.empty() && ended_.front() + limit.window <= now) ended_.pop_front();
    const std::size_t used = under_way_ + ended_.size();
    if (used < most) {
      const std::size_t n = std::min(wanted, most - used);
      under_way_ += n;
      return Starts(*this, n, waited);
    }
    if (deadline && now >= *deadline) return Starts(*this, 0, waited);
    // Full: the oldest end leaves the window first; with every request under way, the next
    // end is awaited. Either no later than the deadline.
    std::optional<TimePoint> until;
    if (!ended_.empty()) until = ended_.front() + limit.window;
    if (deadline && (!until || *deadline < *until)) until = deadline;
    clock_.wait(changed_, lock, until);
    waited = true;
  }
}

void RateLimiter::finish(std::size_t count, std::size_t reached) {
  {
    Lock lock(mutex_);
    under_way_ -= std::min(count, under_way_);
    const TimePoint now = clock_.now();
    ended_.insert(std::upper_bound(ended_.begin(), ended_.end(), now), reached, now);
  }
  changed_.notify_all();
}

}  // namespace halvo::sync
