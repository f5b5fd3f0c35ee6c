#pragma once
// Calendar arithmetic on dates and instants.
#include <chrono>
#include <string_view>

#include "support/time/types.h"

namespace halvo::time {

Date add_days(Date d, long long days);
long long days_between(Date from, Date to);  // to - from, negative when to is earlier
Date utc_date(Instant t);
TimeOfDay utc_time(Instant t);
Instant start_of_day_utc(Date d);
Instant at_utc(Date d, TimeOfDay t);

std::chrono::weekday weekday(Date d);
unsigned iso_weekday(Date d);  // Monday 1 .. Sunday 7
bool is_weekend(Date d);       // Saturday or Sunday
Date monday_of_week(Date d);   // the Monday on or before d

bool is_leap_year(int year);
unsigned days_in_year(int year);
unsigned days_in_month(int year, unsigned month);
unsigned day_of_year(Date d);  // 1 on 1 January
Date first_of_month(Date d);
Date last_of_month(Date d);
Date add_months(Date d, int months);  // the day is clamped to the month's length

std::string_view month_name(unsigned month);          // "January" .. "December"
std::string_view month_abbrev(unsigned month);        // "Jan" .. "Dec"
std::string_view weekday_name(std::chrono::weekday w);   // "Monday" ..
std::string_view weekday_abbrev(std::chrono::weekday w); // "Mon" ..

// Whole seconds / milliseconds since the Unix epoch (floor toward the past).
long long unix_seconds(Instant t);
long long unix_millis(Instant t);
Instant from_unix_seconds(long long s);
Instant from_unix_millis(long long ms);

}  // namespace halvo::time
