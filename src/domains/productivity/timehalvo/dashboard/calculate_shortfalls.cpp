/*
 * Turns the month's tracked rows and the planning configuration into a shortfall per planned
 * aspect, plus the hours of today. compute_shortfalls reads the clock, fetches rows and
 * configuration together, and hands both to monthly_shortfalls; hours_worked_today takes the same
 * rows, and shortfall_answer joins the two results as JSON. The date from that reading drives the
 * query, the share of the plan due and the day counted. Nothing is kept between calls.
 */
#include "domains/productivity/timehalvo/dashboard/calculate_shortfalls.h"

#include <cmath>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "domains/productivity/timehalvo/dashboard/activity_pages.h"
#include "domains/productivity/timehalvo/dashboard/rows_and_config.h"
#include "platform/outside/outside.h"
#include "shared/db/pg_pool.h"
#include "support/result.h"
#include "support/text/text.h"
#include "support/time/calendar.h"
#include "support/time/parse.h"

namespace halvo::dashboard {
namespace {

using Pair = std::pair<std::string, std::string>;

// A row without a duration counts as 0 hours; 5400 seconds give 1.5.
double hours_of(const time_tracking::Activity& row) {
  return static_cast<double>(row.duration_seconds.value_or(0)) / 3600.0;
}

// Both conditions must hold: an aspect with carryover off stays out of the list even when its
// status is "include".
bool counts_in_month(const config::AspectConfig& aspect) {
  return aspect.carryover && text::to_lower(aspect.status) == "include";
}

}  // namespace

MonthBounds month_bounds(time::Date today) {
  const int y = static_cast<int>(today.year());
  const unsigned m = static_cast<unsigned>(today.month());
  MonthBounds b;
  b.start = fmt::format("{}-{:02}-01T00:00:00Z", y, m);
  // December has no month 13 to name, so its end moves to January of the following year.
  b.end = m == 12 ? fmt::format("{}-01-01T00:00:00Z", y + 1) : fmt::format("{}-{:02}-01T00:00:00Z", y, m + 1);
  return b;
}

// The start is inclusive and the end exclusive, so a session starting exactly at midnight on the
// first belongs to the new month alone.
std::string month_rows_query(time::Date today) {
  const auto b = month_bounds(today);
  // The order keeps the pages apart.
  return fmt::format("{}?select={}&start_time=gte.{}&start_time=lt.{}&order=start_time.asc,id.asc", kTablePath,
                     time_tracking::kActivityColumns, b.start, b.end);
}

double cut_shortfall(double x) {
  // Rounding comes before the threshold test, so the rounded value decides: 0.08326 becomes 0.0833
  // and stays, 0.08324 becomes 0.0832 and turns into 0. The sign survives, so hours ahead of plan
  // come out negative.
  const double r = std::round(x * 10000.0) / 10000.0;
  return std::fabs(r) < 0.0833 ? 0.0 : r;
}

double hours_worked_today(const std::vector<time_tracking::Activity>& rows, time::Date day) {
  // A session belongs to the UTC day it starts in, whatever offset the service wrote its time in
  // (the database's or the role's zone).
  double total = 0;
  for (const auto& row : rows) {
    auto start = time::parse_rfc3339(row.start_time);
    // The whole duration goes to the starting day, even when the session runs past midnight.
    // Aspects are not looked up here, so rows outside the plan count too.
    if (start && time::utc_date(start->instant) == day) total += hours_of(row);
  }
  return total;
}

std::vector<ShortfallEntry> monthly_shortfalls(const std::vector<time_tracking::Activity>& rows,
                                               const config::WorkspaceConfig& config, time::Date today) {
  std::map<Pair, double> totals;
  // Summed for every pair found in the rows, planned or not; a pair missing from the configuration
  // is simply not looked up below. Names must match exactly.
  for (const auto& row : rows) totals[{row.workspace, row.aspect}] += hours_of(row);

  const double days = time::days_in_month(static_cast<int>(today.year()), static_cast<unsigned>(today.month()));
  const double day = static_cast<unsigned>(today.day());
  std::vector<ShortfallEntry> out;
  for (const auto& [workspace, aspects] : config.workspaces) {
    for (const auto& [name, aspect] : aspects) {
      // The key "color" is passed over whatever its entry holds, so an aspect of that name cannot
      // appear in the answer.
      if (name == "color" || !counts_in_month(aspect)) continue;
      const auto found = totals.find({workspace, name});
      // A planned aspect without rows still gets an entry, with 0 hours worked and its full share
      // open.
      const double worked = found == totals.end() ? 0.0 : found->second;
      // The plan is spread evenly over the calendar days, today included. With 31 planned hours in
      // a 31-day month, 10 are due on the 10th; 4 hours worked leave 6 open until today and 27 for
      // the full month.
      const double due = aspect.hours / days * day;
      out.push_back({workspace, name, worked, aspect.hours, due, cut_shortfall(due - worked),
                     cut_shortfall(aspect.hours - worked)});
    }
  }
  return out;
}

json::Value shortfall_answer(const std::vector<ShortfallEntry>& entries, double worked_today) {
  json::Value list = json::Value::array();
  for (const auto& e : entries) {
    list.push_back({{"workspace", e.workspace},
                    {"aspect", e.aspect},
                    {"total_hours_worked", e.total_hours_worked},
                    {"planned_hours_monthly", e.planned_hours_monthly},
                    {"planned_until_today", e.planned_until_today},
                    {"shortfall_until_today", e.shortfall_until_today},
                    {"shortfall_full_month", e.shortfall_full_month}});
  }
  return json::Value{{"shortfalls", std::move(list)}, {"worked_today", worked_today}};
}

Result<json::Value> compute_shortfalls(const Outside& outside, const db::PoolCell& cell) {
  // One reading: the month queried and the day counted cannot fall apart at midnight.
  const time::Date today = time::utc_date(outside.time().now());
  auto [rows, config] = read_rows_and_config(outside, month_rows_query(today), PageRules{}, cell);
  HALVO_TRY(rows);
  HALVO_TRY(config);
  return shortfall_answer(monthly_shortfalls(*rows, *config, today), hours_worked_today(*rows, today));
}

// Forwards without change, so a change to compute_shortfalls reaches the callers of both names.
Result<json::Value> compute_shortfalls_with_config(const Outside& outside, const db::PoolCell& cell) {
  return compute_shortfalls(outside, cell);
}

}  // namespace halvo::dashboard
