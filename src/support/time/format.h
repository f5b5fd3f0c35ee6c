#pragma once
// Writing dates and times.
#include <optional>
#include <string>
#include <string_view>

#include "support/time/types.h"

namespace halvo::time {

// Fraction of a second in RFC 3339 texts: Auto writes none when the
// sub-second part is zero, else 3, 6 or 9 digits, the fewest that hold it.
enum class Fraction { Auto, None, Millis, Micros, Nanos };

// 2024-01-15T07:30:00.500Z
std::string to_rfc3339_z(Instant t, Fraction f = Fraction::Auto);
// 2024-01-15T07:30:00.500+00:00
std::string to_rfc3339(Instant t, Fraction f = Fraction::Auto);
// The same texts appended to `out` (for writers of long texts).
void append_rfc3339_z(std::string& out, Instant t, Fraction f = Fraction::Auto);
void append_rfc3339(std::string& out, Instant t, Fraction f = Fraction::Auto);
// In the value's own offset; a zero offset is written +00:00, never Z.
std::string to_rfc3339(const OffsetDateTime& t, Fraction f = Fraction::Auto);
// 2024-01-15 07:30:00.500 UTC (the date library's plain display of a UTC time)
std::string display_utc(Instant t);

std::string format_date(Date d);        // %Y-%m-%d, zero-padded
std::string format_time_hm(TimeOfDay t);  // %H:%M, zero-padded

// strftime-like writing. Understood: %Y %C %y %m %b %h %B %d %e %a %A %u %w %j
// %H %I %M %S %p %f %.f %.3f %.6f %.9f %3f %6f %9f %z %:z %F %T %R %D %s %n
// %t %%; anything else is copied as it stands. Names are English. Years
// outside 0..9999 are written with a sign for %Y, as the date library does.
std::string format(const NaiveDateTime& t, std::string_view pattern, int offset_seconds = 0);
std::string format(Instant t, std::string_view pattern);  // in UTC; %z gives +0000
std::string format(const OffsetDateTime& t, std::string_view pattern);
std::string format(Date d, std::string_view pattern);
// Whole seconds since the Unix epoch written in UTC with `pattern`; nullopt
// when the date lies beyond the years -262144..262143.
std::optional<std::string> format_unix_seconds(long long seconds, std::string_view pattern);

}  // namespace halvo::time
