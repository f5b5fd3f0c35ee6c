#pragma once
// Upkeep of open rest-mode periods: the newest stored day whose period has not ended, the
// periods the API gives from that day on, and their upsert into the rows of their start days
// (which makes those rows not final and just written).
#include <optional>
#include <string_view>
#include <vector>

#include "domains/health/oura/records/oura_records.h"
#include "platform/http/http.h"

namespace halvo {
struct Outside;
}

namespace halvo::db {
class PoolCell;
}

namespace halvo::oura {

// Errors: the pool's "not initialised" text or the database driver's text.
Result<std::optional<Date>> find_open_rest_mode_day(const db::PoolCell& cell);

// GET /v2/usercollection/rest_mode and the pages after it, through the room's HTTP client; the
// elements of `data` of every page unread, or none when the first reply has no `data` list
// (whatever its status). Errors: the transport's text, a body that is no JSON, a later page
// refused ("Fehlerhafte Antwort: " and its status) or without a `data` list, paging that does
// not end (OuraPages).
Result<std::vector<json::Value>> fetch_rest_mode_periods(std::string_view token, Date first, Date last,
                                                         const Outside& outside);

// One upsert per period, in order; a failure stops there and leaves the earlier ones written.
// Errors: the pool's text, "start_day missing", the date parser's text, the driver's text.
Status upsert_rest_mode_periods(const std::vector<json::Value>& periods, const db::PoolCell& cell);

}  // namespace halvo::oura
