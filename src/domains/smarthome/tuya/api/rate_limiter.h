#pragma once
// A fixed-window call counter: at most `limit` calls pass within one second.
// The window begins at the first call after the previous one ran out, not at
// whole clock seconds. Safe for many threads; the window start and the count
// have a lock each, always taken in that order.
#include <chrono>
#include <cstdint>
#include <optional>

#include "support/sync/mutex.h"
#include "support/time/clock.h"

namespace halvo::tuya {

class ApiRateLimiter {
 public:
  static constexpr std::chrono::seconds kWindow{1};

  ApiRateLimiter(std::uint32_t limit, const time::Clock& clock) : limit_(limit), clock_(&clock) {}

  // True when the call may go ahead (and is counted); a refused call is not counted.
  bool check();

 private:
  const std::uint32_t limit_;
  const time::Clock* clock_;
  sync::Mutex start_mutex_;
  std::optional<std::chrono::steady_clock::time_point> window_start_ HALVO_GUARDED_BY(start_mutex_);
  sync::Mutex count_mutex_;
  std::uint32_t count_ HALVO_GUARDED_BY(count_mutex_) = 0;
};

}  // namespace halvo::tuya
