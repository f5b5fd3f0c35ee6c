#include "domains/smarthome/tuya/api/rate_limiter.h"
#include "support/sync/mutex.h"

namespace halvo::tuya {

bool ApiRateLimiter::check() {
  sync::Lock start_lock(start_mutex_);
  sync::Lock count_lock(count_mutex_);
  auto now = clock_->monotonic();
  if (!window_start_) {
    window_start_ = now;
  } else if (now - *window_start_ >= kWindow) {
    count_ = 0;
    window_start_ = now;
  }
  if (count_ >= limit_) return false;
  ++count_;
  return true;
}

}  // namespace halvo::tuya
