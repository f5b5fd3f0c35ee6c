/*
 * Measures the year's tracked hours against the part of the annual plan due by today.
 * compute_annual_on_track_factor reads the clock once, fetches the year's rows and the
 * configuration together, lets on_track_factor combine them and writes the three figures as JSON.
 * Plan and worked hours are filtered by separate flags, so an aspect can add to one without adding
 * to the other.
 */
#include "domains/productivity/timehalvo/dashboard/on_track_factor.h"

#include <limits>

#include <fmt/format.h>

#include "domains/productivity/timehalvo/dashboard/activity_pages.h"
#include "domains/productivity/timehalvo/dashboard/rows_and_config.h"
#include "platform/outside/outside.h"
#include "shared/db/pg_pool.h"
#include "support/result.h"
#include "support/time/calendar.h"

namespace halvo::dashboard {

double planned_hours_of_year(const config::WorkspaceConfig& config) {
  double total = 0;
  for (const auto& [workspace, aspects] : config.workspaces) {
    for (const auto& [name, aspect] : aspects) {
      // The status must match in letter case here, unlike in the monthly shortfalls. A monthly
      // plan of 10 hours adds 120.
      if (aspect.status == "Include" && aspect.count_plan) total += aspect.hours * 12.0;
    }
  }
  return total;
}

// Returns seconds; on_track_factor divides by 3600. Status and count_plan play no part, only
// count_hours of the configured aspect.
std::int64_t sum_counted_hours(const std::vector<time_tracking::Activity>& rows,
                               const std::map<std::string, config::AspectMap>& workspaces) {
  std::int64_t total = 0;
  for (const auto& row : rows) {
    const auto ws = workspaces.find(row.workspace);
    if (ws == workspaces.end()) continue;
    const auto aspect = ws->second.find(row.aspect);
    if (aspect == ws->second.end() || !aspect->second.count_hours) continue;
    const std::int64_t seconds = row.duration_seconds.value_or(0);
    // On overflow the builtin leaves the wrapped sum in total, so it is replaced at once by a
    // bound. The sign of the last addend tells which one: only a positive addend can pass the
    // maximum, only a negative one the minimum.
    if (__builtin_add_overflow(total, seconds, &total)) {
      total = seconds > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
  }
  return total;
}

OnTrackFactor on_track_factor(const std::vector<time_tracking::Activity>& rows, const config::WorkspaceConfig& config,
                              time::Date today) {
  const double plan = planned_hours_of_year(config);
  // Written as a negation so that a NaN plan also ends here. All three figures are then 0, the
  // worked hours included.
  if (!(plan > 0)) return {};
  OnTrackFactor f;
  f.worked = static_cast<double>(sum_counted_hours(rows, config.workspaces)) / 3600.0;
  // Today counts as a full day. On day 73 of 365 the share is 0.2, so a plan of 1200 hours expects
  // 240; 180 hours worked give a factor of 0.75.
  const double share = static_cast<double>(time::day_of_year(today)) /
                       static_cast<double>(time::days_in_year(static_cast<int>(today.year())));
  f.expected = plan * share;
  f.factor = f.expected > 0 ? f.worked / f.expected : 0.0;
  return f;
}

// The start is bounded below and the end above, so a session running across New Year matches
// neither year's query.
std::string year_rows_query(int year) {
  // The order keeps the pages apart; the id settles rows that start together.
  return fmt::format("{}?select={}&start_time=gte.{}-01-01T00:00:00Z&end_time=lte.{}-12-31T23:59:59Z"
                     "&order=start_time.asc,id.asc",
                     kTablePath, time_tracking::kActivityColumns, year, year);
}

json::Value on_track_answer(const OnTrackFactor& f) {
  return json::Value{{"expected", f.expected}, {"factor", f.factor}, {"worked", f.worked}};
}

Result<json::Value> compute_annual_on_track_factor(const Outside& outside, const db::PoolCell& cell) {
  const time::Date today = time::utc_date(outside.time().now());
  const PageRules rules{.max_offset = kYearMaxOffset, .status_with_body = true};
  auto [rows, config] = read_rows_and_config(outside, year_rows_query(static_cast<int>(today.year())), rules, cell);
  HALVO_TRY(rows);
  // The prefix marks a configuration error; an error from the rows has already been returned
  // without it.
  if (!config) return fail(config.error().context("Fehler beim Laden der Config: "));
  return on_track_answer(on_track_factor(*rows, *config, today));
}

}  // namespace halvo::dashboard
