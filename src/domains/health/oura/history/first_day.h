#pragma once
// Where an account's daily activity begins within a range: the Oura API asked in windows of up
// to 31 days, one after another, until a window names a day; each request paced with the
// process's other Oura requests (oura_client), through the room's HTTP client and settings.
#include <optional>
#include <string>
#include <string_view>

#include "support/json/json.h"
#include "support/result.h"
#include "support/time/types.h"

namespace halvo {
struct Outside;
}

namespace halvo::oura {

// GET .../daily_activity?start_date=<first>&end_date=<last>. Errors: "HTTP Fehler: ...",
// "Fehlerhafte Antwort: <status>" (body unread), "JSON Parsing Fehler: ...".
Result<json::Value> fetch_daily_activity_range(const Outside& outside, std::string_view token, std::string_view first,
                                               std::string_view last);

// The `day` of the first element of the first window whose reply has one; none when no window
// does (failed windows count as empty).
std::optional<time::Date> find_first_available_day(const Outside& outside, time::Date start, time::Date end,
                                                   std::string_view token);

}  // namespace halvo::oura
