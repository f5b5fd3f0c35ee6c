#include "support/result.h"
#include "support/sync/mutex.h"
#include "support/time/clock.h"

#include <time.h>

#include <cstdint>
#include <limits>
#include <string>

namespace halvo::time {

Instant SystemClock::now() const {
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

std::chrono::steady_clock::time_point SystemClock::monotonic() const { return std::chrono::steady_clock::now(); }

std::chrono::nanoseconds SystemClock::boot_time() const {
  timespec t{};
  if (::clock_gettime(CLOCK_BOOTTIME, &t) != 0) return std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

Zone SystemClock::local_zone() const {
  static const Zone zone = Zone::from_environment();
  return zone;
}

Clock& system_clock() {
  static SystemClock clock;
  return clock;
}

TestClock::TestClock(Instant start, Zone zone) : now_(start), zone_(std::move(zone)) {}

Instant TestClock::now() const {
  sync::Lock lock(mutex_);
  return now_;
}

std::chrono::steady_clock::time_point TestClock::monotonic() const {
  sync::Lock lock(mutex_);
  return std::chrono::steady_clock::time_point{
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(monotonic_)};
}

Zone TestClock::local_zone() const {
  sync::Lock lock(mutex_);
  return zone_;
}

std::chrono::nanoseconds TestClock::boot_time() const {
  sync::Lock lock(mutex_);
  return monotonic_ + asleep_;
}

void TestClock::set(Instant t) {
  sync::Lock lock(mutex_);
  now_ = t;
}

void TestClock::advance(std::chrono::nanoseconds d) {
  sync::Lock lock(mutex_);
  now_ += d;
  monotonic_ += d;
}

void TestClock::suspend(std::chrono::nanoseconds d) {
  sync::Lock lock(mutex_);
  now_ += d;
  asleep_ += d;
}

void TestClock::set_zone(Zone zone) {
  sync::Lock lock(mutex_);
  zone_ = std::move(zone);
}

Result<std::chrono::nanoseconds> checked_nanoseconds(WideNanoseconds d) {
  if (d.count() < std::numeric_limits<std::int64_t>::min() || d.count() > std::numeric_limits<std::int64_t>::max())
    return fail("duration out of range");
  return std::chrono::nanoseconds{static_cast<std::int64_t>(d.count())};
}

Result<std::chrono::nanoseconds> since_unix_epoch(Instant t) {
  if (t.time_since_epoch().count() < 0) return fail("second time provided was later than self");
  return checked_nanoseconds(t.time_since_epoch());
}

Result<std::string> unix_millis_text(const Clock& clock) {
  HALVO_ASSIGN_OR_RETURN(auto since, since_unix_epoch(clock.now()));
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

Date today_utc(const Clock& clock) { return NaiveDateTime::from_utc(clock.now()).date; }

Date today_local(const Clock& clock) { return clock.local_zone().local_date(clock.now()); }

}  // namespace halvo::time
