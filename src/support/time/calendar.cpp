#include "support/time/calendar.h"

namespace halvo::time {

using namespace std::chrono;

Date add_days(Date d, long long n) { return Date{sys_days{d} + days{n}}; }

long long days_between(Date from, Date to) { return (sys_days{to} - sys_days{from}).count(); }

Date utc_date(Instant t) { return NaiveDateTime::from_utc(t).date; }

TimeOfDay utc_time(Instant t) { return NaiveDateTime::from_utc(t).time; }

Instant start_of_day_utc(Date d) { return Instant{sys_days{d}}; }

Instant at_utc(Date d, TimeOfDay t) { return NaiveDateTime{d, t}.as_utc(); }

std::chrono::weekday weekday(Date d) { return std::chrono::weekday{sys_days{d}}; }

unsigned iso_weekday(Date d) { return weekday(d).iso_encoding(); }

bool is_weekend(Date d) {
  const auto w = weekday(d);
  return w == Saturday || w == Sunday;
}

Date monday_of_week(Date d) { return add_days(d, -static_cast<long long>(iso_weekday(d) - 1)); }

bool is_leap_year(int y) { return year{y}.is_leap(); }

unsigned days_in_year(int y) { return is_leap_year(y) ? 366 : 365; }

unsigned days_in_month(int y, unsigned m) {
  return static_cast<unsigned>(year_month_day_last{year{y}, month_day_last{month{m}}}.day());
}

unsigned day_of_year(Date d) {
  return static_cast<unsigned>(days_between(Date{d.year(), January, day{1}}, d) + 1);
}

Date first_of_month(Date d) { return Date{d.year(), d.month(), day{1}}; }

Date last_of_month(Date d) { return Date{year_month_day_last{d.year(), month_day_last{d.month()}}}; }

Date add_months(Date d, int n) {
  const year_month ym = year_month{d.year(), d.month()} + months{n};
  const unsigned last = days_in_month(static_cast<int>(ym.year()), static_cast<unsigned>(ym.month()));
  const unsigned dd = std::min(static_cast<unsigned>(d.day()), last);
  return Date{ym.year(), ym.month(), day{dd}};
}

namespace {
constexpr std::string_view kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
constexpr std::string_view kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
}  // namespace

std::string_view month_name(unsigned m) { return m >= 1 && m <= 12 ? kMonths[m - 1] : std::string_view{}; }
std::string_view month_abbrev(unsigned m) { return month_name(m).substr(0, 3); }
std::string_view weekday_name(std::chrono::weekday w) { return w.ok() ? kWeekdays[w.c_encoding()] : std::string_view{}; }
std::string_view weekday_abbrev(std::chrono::weekday w) { return weekday_name(w).substr(0, 3); }

long long unix_seconds(Instant t) { return floor<seconds>(t).time_since_epoch().count(); }
long long unix_millis(Instant t) { return floor<milliseconds>(t).time_since_epoch().count(); }
Instant from_unix_seconds(long long s) { return Instant{seconds{s}}; }
Instant from_unix_millis(long long ms) { return Instant{milliseconds{ms}}; }

}  // namespace halvo::time
