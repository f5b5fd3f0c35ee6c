#pragma once
// Reading dates and times. Every failure is one of the reason texts below,
// which callers put behind their own prefix ("Invalid date format: " + reason).
//
//   "input is out of range"                      a field beyond its range, a day the month lacks
//   "no possible date and time matching input"   fields that contradict each other
//   "input is not enough for unique date and time"  fields missing for the value asked
//   "input contains invalid characters"          a character that does not fit where it stands
//   "premature end of input"                     the text ends before the pattern does
//   "trailing input"                             text left after the pattern
//   "bad or unsupported format string"           the pattern itself is not understood
#include <string>
#include <string_view>

#include "support/result.h"
#include "support/time/types.h"

namespace halvo::time {

enum class ParseError { OutOfRange, Impossible, NotEnough, Invalid, TooShort, TooLong, BadFormat };
std::string_view reason_text(ParseError e);

// Pattern reading in the manner of strftime patterns: white space in the pattern
// skips any white space in the text, and white space is skipped before every
// number; numbers take one digit up to their width (year 4, others 2, %.f up
// to 9 fraction digits); a signed year (+/-) takes any number of digits.
// Understood: %Y %m %d %e %H %M %S %f %.f %j %F %T %R %% and literal text.
// The date forms need year, month and day; the time forms hour and minute
// (seconds and fraction optional).
Result<Date> parse_date(std::string_view text, std::string_view pattern = "%Y-%m-%d");
Result<TimeOfDay> parse_time(std::string_view text, std::string_view pattern = "%H:%M");
Result<NaiveDateTime> parse_naive_datetime(std::string_view text, std::string_view pattern);

// "%Y-%m-%d" with exactly four, two and two digits and nothing else.
Result<Date> parse_date_strict(std::string_view text);
// "%H:%M" with exactly two and two digits and nothing else.
Result<TimeOfDay> parse_time_strict(std::string_view text);

// RFC 3339, strict: YYYY-MM-DD, "T"/"t"/blank, hh:mm:ss, optional "." and
// digits (kept to the nanosecond), then "Z"/"z" or +hh:mm / -hh:mm / U+2212hh:mm
// (at most 23:59). Nothing may follow. The date-time readers take the years 0000 to 9999 as
// written (in the text's own offset); others are "input is out of range".
Result<OffsetDateTime> parse_rfc3339(std::string_view text);

// RFC 3339, lenient: as above, but white space may stand before the numbers
// and around the hyphens and colons, month/day/hour/minute/second take one or
// two digits, a signed year any number of digits, the offset may be "UTC" in
// any letter case and its colon may be missing or replaced by blanks, and
// trailing white space is allowed.
Result<OffsetDateTime> parse_rfc3339_lenient(std::string_view text);

// The text forms of the database (DateStyle ISO): "2024-05-01 09:00:00+00",
// "2024-05-01 09:00:00.123456+05:30", a "T" in place of the blank, offsets
// +hh, +hh:mm or +hh:mm:ss. Dates before the common era, years past 9999 and
// infinities are "input is out of range".
Result<OffsetDateTime> parse_db_timestamptz(std::string_view text);
// "2024-05-01 09:00:00[.ffffff]" without an offset.
Result<NaiveDateTime> parse_db_timestamp(std::string_view text);

}  // namespace halvo::time
