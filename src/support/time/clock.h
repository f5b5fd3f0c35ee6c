#pragma once
// The clock seen by the whole system. Code that needs "now" takes the Clock&
// it is handed (a room's from its Outside) so that tests can set the time and
// the zone; system_clock() is the process's, for src/main and the platform.
#include <chrono>
#include <string>

#include "support/result.h"
#include "support/sync/mutex.h"
#include "support/time/types.h"
#include "support/time/zone.h"

namespace halvo::time {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;                                     // UTC wall clock
  virtual std::chrono::steady_clock::time_point monotonic() const = 0;  // for durations
  virtual Zone local_zone() const = 0;                                  // the machine's zone
  // Time since the machine started, counting the time it was suspended
  // (CLOCK_BOOTTIME), which monotonic() does not. A clock that knows no
  // suspend gives its monotonic time.
  virtual std::chrono::nanoseconds boot_time() const { return monotonic().time_since_epoch(); }
};

// The real clock; the local zone is read from the environment once, at first use.
class SystemClock final : public Clock {
 public:
  Instant now() const override;
  std::chrono::steady_clock::time_point monotonic() const override;
  Zone local_zone() const override;
  std::chrono::nanoseconds boot_time() const override;
};

// The process-wide real clock.
Clock& system_clock();

// A clock that moves only when told; safe to use from several threads.
class TestClock final : public Clock {
 public:
  explicit TestClock(Instant start = Instant{}, Zone zone = Zone::utc());
  Instant now() const override;
  std::chrono::steady_clock::time_point monotonic() const override;
  Zone local_zone() const override;
  std::chrono::nanoseconds boot_time() const override;

  void set(Instant t);
  void advance(std::chrono::nanoseconds d);  // moves the wall, monotonic and boot clocks
  // A machine suspended for `d`: the wall and boot clocks move, the monotonic one stands.
  void suspend(std::chrono::nanoseconds d);
  void set_zone(Zone zone);

 private:
  mutable sync::Mutex mutex_;
  Instant now_ HALVO_GUARDED_BY(mutex_);
  std::chrono::nanoseconds monotonic_ HALVO_GUARDED_BY(mutex_){0};
  std::chrono::nanoseconds asleep_ HALVO_GUARDED_BY(mutex_){0};
  Zone zone_ HALVO_GUARDED_BY(mutex_);
};

// A wide count of nanoseconds as a 64-bit one (about 292 years either way); beyond that fails
// with "duration out of range".
Result<std::chrono::nanoseconds> checked_nanoseconds(WideNanoseconds d);

// The distance of `t` from the Unix epoch; a time before the epoch fails with
// "second time provided was later than self", one after 2262-04-11 with "duration out of range".
Result<std::chrono::nanoseconds> since_unix_epoch(Instant t);

// The clock's wall time as whole milliseconds since the Unix epoch in decimal digits (13 for
// present-day clocks), the `t` that signed requests of outside services carry. Fails as
// since_unix_epoch does for a clock before the epoch.
Result<std::string> unix_millis_text(const Clock& clock);

// Today's date in UTC and in the clock's local zone.
Date today_utc(const Clock& clock);
Date today_local(const Clock& clock);

}  // namespace halvo::time
