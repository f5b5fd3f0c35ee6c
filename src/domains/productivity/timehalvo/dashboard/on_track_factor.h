#pragma once
// The annual on-track factor: the hours tracked this year (UTC) that count,
// against the share of the year's plan due by today.
//
//   plan      every aspect with status exactly "Include" and count_plan on: hours × 12
//   worked    rows whose workspace and aspect are configured and whose aspect has
//             count_hours on (names compared byte for byte)
//   expected  plan × (day of the year / days of the year)
//   factor    worked / expected (0 when nothing is due)
//
// Errors: those of fetch_activity_pages (with the response text), then
// "Fehler beim Laden der Config: " + the configuration loader's text.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "config/planning_records.h"
#include "domains/productivity/timehalvo/time_tracking/tracking_records.h"
#include "support/json/json.h"
#include "support/result.h"
#include "support/time/types.h"

namespace halvo::db {
class PoolCell;
}
namespace halvo {
struct Outside;
}

namespace halvo::dashboard {

// The year's rows are read up to the page at this offset (11000 rows at most).
inline constexpr long kYearMaxOffset = 10000;

struct OnTrackFactor {
  double factor = 0;
  double worked = 0;
  double expected = 0;
};

// The planned hours of the year, summed in the configuration's order.
double planned_hours_of_year(const config::WorkspaceConfig& config);

// Seconds of the counted rows (null durations count 0); the sum stops at the bounds of its type.
std::int64_t sum_counted_hours(const std::vector<time_tracking::Activity>& rows,
                               const std::map<std::string, config::AspectMap>& workspaces);

OnTrackFactor on_track_factor(const std::vector<time_tracking::Activity>& rows, const config::WorkspaceConfig& config,
                              time::Date today);

// The REST path and query of the year's finished rows.
std::string year_rows_query(int year);

// {"expected": E, "factor": F, "worked": W}
json::Value on_track_answer(const OnTrackFactor& f);

// The whole computation: the year's rows (table_client) and the configuration, read
// at once (read_rows_and_config); the rows' error comes first.
// The room's clock is read once.
Result<json::Value> compute_annual_on_track_factor(const Outside& outside,
                                                   const db::PoolCell& cell);

}  // namespace halvo::dashboard
