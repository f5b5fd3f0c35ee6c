#pragma once
// Date columns of the tracking table's aggregates, and dates as JSON.
#include <optional>
#include <string_view>

#include "shared/db/rows.h"
#include "support/json/json.h"
#include "support/result.h"
#include "support/time/types.h"

namespace halvo::gaps {

// A date column that may be NULL; a text that is no "%Y-%m-%d" date is a decoding error.
Result<std::optional<time::Date>> opt_date(const db::Row& row, std::string_view column);
// "%Y-%m-%d", or null.
json::Value date_or_null(const std::optional<time::Date>& d);

}  // namespace halvo::gaps
