#pragma once
// The value types of dates and times used across the system.
//
//   Instant         a point on the UTC time line, nanosecond resolution
//   Date            a calendar date without a time zone (proleptic Gregorian)
//   TimeOfDay       a wall-clock time without a date or zone
//   NaiveDateTime   a date and a time of day without a zone
//   OffsetDateTime  an instant together with the UTC offset it was written in
#include <chrono>
#include <compare>
#include <cstdint>

namespace halvo::time {

using Instant = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;
using Date = std::chrono::year_month_day;

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
  std::uint32_t nanosecond = 0;  // 0..999'999'999

  std::chrono::nanoseconds since_midnight() const {
    using namespace std::chrono;
    return hours(hour) + minutes(minute) + seconds(second) + nanoseconds(nanosecond);
  }
  static TimeOfDay from_since_midnight(std::chrono::nanoseconds ns);  // ns taken modulo one day
  friend auto operator<=>(const TimeOfDay&, const TimeOfDay&) = default;
};

struct NaiveDateTime {
  Date date;
  TimeOfDay time;

  // The instant this date and time names when read as UTC (the years 1677 to
  // 2262 fit an Instant).
  Instant as_utc() const;
  static NaiveDateTime from_utc(Instant t);
  friend bool operator==(const NaiveDateTime&, const NaiveDateTime&) = default;
};

struct OffsetDateTime {
  Instant instant;          // the UTC instant
  int offset_seconds = 0;   // east of UTC positive

  // Date and time of day on the wall clock of the offset.
  NaiveDateTime local() const;
  Date local_date() const { return local().date; }
  friend bool operator==(const OffsetDateTime&, const OffsetDateTime&) = default;
};

}  // namespace halvo::time
