#pragma once
// Monthly shortfalls: for every aspect of the planning configuration whose
// status reads "include" (in any letter case) and whose carry-over flag is on,
// the hours tracked this calendar month (UTC) against the month's plan and the
// share of it due by today, and beside the list the hours tracked today.
//
//   auto answer = dashboard::compute_shortfalls(outside);   // {"shortfalls":[...],"worked_today":h}
//   for (const auto& e : (*answer)["shortfalls"]) use(e["workspace"], e["shortfall_until_today"]);
//
// Errors: those of fetch_activity_pages (without the response text), then the
// configuration loader's text unchanged. The room's clock is read once per call;
// the rows come through its settings and HTTP client (table_client).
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

// One workspace and aspect of the month. Hours; the two shortfalls are cut (cut_shortfall).
struct ShortfallEntry {
  std::string workspace;
  std::string aspect;
  double total_hours_worked = 0;
  double planned_hours_monthly = 0;
  double planned_until_today = 0;
  double shortfall_until_today = 0;
  double shortfall_full_month = 0;
};

// "2025-05-01T00:00:00Z" and the first instant of the next month ("2026-01-01T00:00:00Z" after December).
struct MonthBounds {
  std::string start;
  std::string end;
};
MonthBounds month_bounds(time::Date today);

// The REST path and query of the month's rows.
std::string month_rows_query(time::Date today);

// x rounded to four decimals (halves away from zero); 0 when its magnitude is below 0.0833.
double cut_shortfall(double x);

// Hours of the rows whose start, read as RFC 3339, falls on `day` in UTC (whatever offset the
// text is written in); rows whose start does not parse count nothing.
double hours_worked_today(const std::vector<time_tracking::Activity>& rows, time::Date day);

// The entries of the month for the rows tracked in it, with `today` the day of the month due.
std::vector<ShortfallEntry> monthly_shortfalls(const std::vector<time_tracking::Activity>& rows,
                                               const config::WorkspaceConfig& config, time::Date today);

// {"shortfalls": [entries], "worked_today": hours}; every object with its keys in ascending order.
json::Value shortfall_answer(const std::vector<ShortfallEntry>& entries, double worked_today);

// The whole computation: this month's rows and the configuration, read at once
// (read_rows_and_config); the rows' error comes first.
Result<json::Value> compute_shortfalls(const Outside& outside,
                                       const db::PoolCell& cell);

// The same computation under the name the tracking-gap tools use.
Result<json::Value> compute_shortfalls_with_config(const Outside& outside,
                                                   const db::PoolCell& cell);

}  // namespace halvo::dashboard
