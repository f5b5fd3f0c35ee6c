#pragma once
// A time zone: UTC, a fixed offset, an IANA zone ("Europe/Berlin") or a POSIX
// TZ rule ("CET-1CEST,M3.5.0,M10.5.0/3"). Copies are cheap and share the rules.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "support/result.h"
#include "support/time/types.h"

namespace halvo::time {

class Zone {
 public:
  static Zone utc();
  static Zone fixed(std::chrono::seconds offset);
  static Result<Zone> named(std::string_view iana_name);
  static Result<Zone> posix(std::string_view rule);
  // The zone of this machine: `TZ` when it is set ("" means UTC, a leading ':'
  // is dropped, an IANA name or a POSIX rule), otherwise the system's zone;
  // UTC when nothing usable is found.
  static Zone from_environment();
  // Reads a `TZ`-style value as described above.
  static Zone from_tz_value(std::string_view tz);

  std::string name() const;
  std::chrono::seconds offset_at(Instant t) const;
  OffsetDateTime at(Instant t) const { return OffsetDateTime{t, static_cast<int>(offset_at(t).count())}; }
  NaiveDateTime local(Instant t) const { return at(t).local(); }
  Date local_date(Instant t) const { return local(t).date; }

  struct Impl;

 private:
  explicit Zone(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<const Impl> impl_;
};

}  // namespace halvo::time
