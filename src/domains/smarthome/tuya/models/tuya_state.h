#pragma once
// The one smart-home state of the process, registered by the setup hook: the
// connected client and the two auto-refresh records, each behind a plain lock
// held only while fields are copied or assigned. An operation that needs both
// auto-refresh records locks the status first and the settings second.
#include <optional>
#include <utility>

#include "domains/smarthome/tuya/api/tuya_client.h"
#include "domains/smarthome/tuya/models/tuya_records.h"
#include "support/sync/mutex.h"

namespace halvo::tuya {

// A value behind its own lock.
template <class T>
class Guarded {
 public:
  template <class F>
  decltype(auto) with(F&& f) {
    sync::Lock lock(mutex_);
    return std::forward<F>(f)(value_);
  }
  T snapshot() const {
    sync::Lock lock(mutex_);
    return value_;
  }

 private:
  mutable sync::Mutex mutex_;
  T value_ HALVO_GUARDED_BY(mutex_){};
};

struct TuyaState {
  // Empty until the first successful tuya_init; replaced by every later one.
  Guarded<std::optional<TuyaClient>> client;
  Guarded<AutoRefreshStatus> auto_refresh_status;
  Guarded<AutoRefreshConfig> auto_refresh_config;
};

}  // namespace halvo::tuya
