#pragma once
// Paces requests to a service that allows at most `count` of them in any `window`: a sliding
// window shared by every thread that asks the service.
//
// A request counts from its start until `window` after its end. A start is allowed while fewer
// than `count` requests are under way or ended within the last `window`. So no `window` ever
// holds more than `count` starts, and a service that counts the requests arriving within its
// own last `window` sees fewer than `count` before each of them however long the replies take:
// a request arrives after its start and is answered before its end.
//
// A request that never reached the service (no connection could be made) is no request to the
// service's count: it ends without a trace in the window, so a run of failures while the
// service is out of reach never holds back the requests after it.
//
//   sync::RateLimiter limiter;
//   auto starts = limiter.begin(requests.size(), {5000, std::chrono::minutes(5)});
//   ... send starts.count() of them ...    // under way until `starts` ends
//   starts.end(reached);                   // those that reached the service stay in the window
//
// The clock is the steady one unless a test gives its own (RateLimiter::Clock), so a test of
// the pacing does not sleep.
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>

#include "support/sync/mutex.h"

namespace halvo::sync {

struct RateLimit {
  std::size_t count = 1;               // at most this many requests ...
  std::chrono::nanoseconds window{1};  // ... in any span this long
};

class RateLimiter {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // What the limiter reads the time from and waits by.
  class Clock {
   public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // Waits with `lock` held around it until `until` has come (without one: for as long as it
    // takes) or `wake` is notified; it may return earlier, the caller looks again.
    virtual void wait(CondVar& wake, Lock& lock, std::optional<TimePoint> until) const = 0;
  };
  // std::chrono::steady_clock, waiting on the condition variable.
  static const Clock& steady();

  // Starts taken by begin(): under way until end() or the object's end.
  class Starts {
   public:
    Starts(Starts&& other) noexcept : limiter_(other.limiter_), count_(other.count_), waited_(other.waited_) {
      other.count_ = 0;
    }
    Starts& operator=(Starts&&) = delete;
    ~Starts() { end(); }
    std::size_t count() const { return count_; }
    // Whether begin() had to wait for them (or for the deadline).
    bool waited() const { return waited_; }
    // The requests have ended, each of them at the service (once; later calls do nothing).
    void end() { end(count_); }
    // The requests have ended; `reached` of them reached the service and count in the window
    // from now on, the others (never sent) leave no trace. At most count() count.
    void end(std::size_t reached);

   private:
    friend class RateLimiter;
    Starts(RateLimiter& limiter, std::size_t count, bool waited = false)
        : limiter_(&limiter), count_(count), waited_(waited) {}
    RateLimiter* limiter_;
    std::size_t count_;
    bool waited_;
  };

  explicit RateLimiter(const Clock& clock = steady()) : clock_(clock) {}
  RateLimiter(const RateLimiter&) = delete;
  RateLimiter& operator=(const RateLimiter&) = delete;

  // Waits until `limit` allows a start, then takes as many starts as it allows at once, up to
  // `wanted` (none when `wanted` is 0, without waiting). A limit may differ from call to call
  // (a setting read anew); every call counts the requests of all. A count of 0 counts as 1.
  // With a `deadline` (on the limiter's clock, now()) it waits no longer than that: when the
  // deadline comes before a start is allowed, it takes none.
  Starts begin(std::size_t wanted, RateLimit limit, std::optional<TimePoint> deadline = std::nullopt)
      HALVO_EXCLUDES(mutex_);

  // The time on the limiter's clock, for deadlines.
  TimePoint now() const { return clock_.now(); }

 private:
  void finish(std::size_t count, std::size_t reached) HALVO_EXCLUDES(mutex_);

  const Clock& clock_;
  Mutex mutex_;
  CondVar changed_;  // a request ended
  std::size_t under_way_ HALVO_GUARDED_BY(mutex_) = 0;
  std::deque<TimePoint> ended_ HALVO_GUARDED_BY(mutex_);  // ends within the last window asked, oldest first
};

}  // namespace halvo::sync
