#pragma once
// The `date` argument of the nutrition commands and the day written from it.
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"
#include "support/time/clock.h"
#include "support/time/types.h"

namespace halvo::yazio {

// None: the clock's now. Otherwise an RFC 3339 date-time (converted to UTC) or
// a "%Y-%m-%d" date (its midnight UTC). Error: "Invalid date format: " + text +
// ". Expected RFC3339 (2024-01-15T00:00:00Z) or simple date (2024-01-15)".
Result<time::Instant> parse_yazio_date(const std::optional<std::string>& date, const time::Clock& clock);

// The instant's calendar date in UTC, "%Y-%m-%d".
std::string format_yazio_date(time::Instant t);

}  // namespace halvo::yazio
