#pragma once
// The value types of dates and times used across the system.
//
//   Instant         a point on the UTC time line, nanosecond resolution, counted in 128 bits
//   Date            a calendar date without a time zone (proleptic Gregorian)
//   TimeOfDay       a wall-clock time without a date or zone
//   NaiveDateTime   a date and a time of day without a zone
//   OffsetDateTime  an instant together with the UTC offset it was written in
#include <chrono>
#include <compare>
#include <cstdint>

namespace halvo::time {

// Nanoseconds counted in 128 bits: wide enough for any instant of the years a Date holds and for
// the distance between any two of them. Durations kept elsewhere stay std::chrono::nanoseconds
// (64 bits, about 292 years); narrow with checked_nanoseconds() (clock.h). Build instants on
// the wide count (Instant{sys_days{d}} + 5h, or NaiveDateTime::as_utc()): sys_days{d} + 5h
// counts in 64 bits and wraps past 2262 before it becomes an Instant.
using WideNanoseconds = std::chrono::duration<__int128, std::nano>;
using Instant = std::chrono::time_point<std::chrono::system_clock, WideNanoseconds>;
using Date = std::chrono::year_month_day;

// The years the readers of date-times accept and the writers show in four digits: an instant is
// supported when its UTC date lies in them (0000-01-01T00:00:00Z to 9999-12-31T23:59:59.999999999Z).
inline constexpr int kFirstSupportedYear = 0;
inline constexpr int kLastSupportedYear = 9999;
inline constexpr Instant kFirstSupportedInstant{
    std::chrono::sys_days{std::chrono::year{kFirstSupportedYear} / std::chrono::January / 1}};
inline constexpr Instant kLastSupportedInstant{
    Instant{std::chrono::sys_days{std::chrono::year{kLastSupportedYear + 1} / std::chrono::January / 1}} -
    WideNanoseconds{1}};
constexpr bool is_supported(Instant t) { return t >= kFirstSupportedInstant && t <= kLastSupportedInstant; }

// An instant as whole days since 1970-01-01 and the nanoseconds into its day
// (never negative: the day of an instant before 1970 is the one it lies in).
struct DaySplit {
  long long days;
  long long nanoseconds;
};
constexpr DaySplit split_days(Instant t) {
  constexpr __int128 kDay = 86'400'000'000'000;
  const __int128 ns = t.time_since_epoch().count();
  __int128 rem = ns % kDay;
  auto days = static_cast<long long>(ns / kDay);
  if (rem < 0) {
    rem += kDay;
    --days;
  }
  return {days, static_cast<long long>(rem)};
}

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

  // The instant this date and time names when read as UTC.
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
