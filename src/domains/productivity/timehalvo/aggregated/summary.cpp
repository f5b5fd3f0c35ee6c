#include "domains/productivity/timehalvo/aggregated/summary.h"

#include <chrono>
#include <limits>
#include <map>
#include <utility>

#include "support/time/format.h"
#include "support/time/missing_day.h"
#include "support/time/parse.h"

namespace halvo::aggregated {
namespace {

constexpr const char* kSessionsSql =
    "\n        SELECT\n            workspace,\n            aspect,\n            start_time,\n"
    "            end_time,\n            duration_seconds,\n            notes\n        FROM timehalvo\n"
    "        WHERE\n            ($1::timestamptz IS NULL OR end_time   > $1)\n            AND\n"
    "            ($2::timestamptz IS NULL OR start_time < $2)\n        ORDER BY start_time DESC\n    ";

constexpr unsigned kTimestamptzOid = 1184;

// Whole seconds from `from` to `to`, toward zero, at least 0 and at most the 32-bit maximum.
std::int32_t clipped_seconds(time::Instant from, time::Instant to) {
  if (to <= from) return 0;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(to - from).count();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  return seconds >= kMax ? kMax : static_cast<std::int32_t>(seconds);
}

db::Param bound(const std::optional<time::Instant>& t) {
  db::Param p = t ? db::Param(time::to_rfc3339(*t)) : db::Param();
  p.type_oid = kTimestamptzOid;
  return p;
}

std::optional<time::Instant> instant_of(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  auto t = time::parse_db_timestamptz(*text);
  if (!t) return std::nullopt;
  return t->instant;
}

}  // namespace

Result<Window> read_window(const SessionFilter& filter) {
  Window w;
  if (filter.start_date) {
    auto t = time::parse_rfc3339_telling_missing_days(*filter.start_date);
    if (!t) return fail(std::move(t.error()));
    w.lower = t->instant;
  }
  if (filter.end_date) {
    auto t = time::parse_rfc3339_telling_missing_days(*filter.end_date);
    if (!t) return fail(std::move(t.error()));
    w.upper = t->instant;
  }
  return w;
}

AggregatedSummary summarise(const std::vector<TrackedRow>& rows, const Window& window) {
  AggregatedSummary s;
  std::map<std::pair<std::string, std::string>, std::int64_t> by_pair;
  std::map<std::string, std::int64_t> by_month;
  std::map<std::string, std::int64_t> by_aspect;
  s.period_sessions.reserve(rows.size());
  for (const auto& row : rows) {
    // A running session (no end) or a row missing its names or start counts nothing.
    if (!row.workspace || !row.aspect || !row.start || !row.end) continue;
    const time::Instant from = window.lower && *window.lower > *row.start ? *window.lower : *row.start;
    const time::Instant to = window.upper && *window.upper < *row.end ? *window.upper : *row.end;
    const std::int32_t seconds = clipped_seconds(from, to);
    if (seconds == 0) continue;
    const std::int64_t minutes = seconds / 60;
    by_pair[{*row.workspace, *row.aspect}] += minutes;
    by_month[time::format(*row.start, "%Y-%m")] += minutes;
    by_aspect[*row.aspect] += minutes;
    s.total_minutes += minutes;
    s.period_sessions.push_back({*row.workspace, *row.aspect, time::to_rfc3339(*row.start),
                                 time::to_rfc3339(*row.end), seconds, row.notes});
  }
  for (const auto& [pair, minutes] : by_pair) {
    if (!s.top_category || minutes > s.top_category->minutes) s.top_category = CategoryTotal{pair.first, pair.second, minutes};
  }
  for (const auto& [label, minutes] : by_month) s.monthly_chart.push_back({label, minutes});
  for (const auto& [label, minutes] : by_aspect) s.category_chart.push_back({label, minutes});
  return s;
}

std::string write_aggregated_summary(const AggregatedSummary& s) { return json::to_text(s); }

Result<std::string> get_aggregated_summary(const SessionFilter& filter, const db::PoolCell& cell) {
  auto pool = cell.get();
  if (!pool) return fail(std::move(pool.error()));
  auto window = read_window(filter);
  if (!window) return fail(std::move(window.error()));
  auto fetched = (*pool)->query(kSessionsSql, {bound(window->lower), bound(window->upper)});
  if (!fetched) return fail(std::move(fetched.error()));
  std::vector<TrackedRow> rows;
  rows.reserve(fetched->size());
  for (const auto& r : *fetched) {
    auto text = [&r](std::string_view column) -> std::optional<std::string> {
      auto v = r.raw(column);
      return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
    };
    rows.push_back({text("workspace"), text("aspect"), instant_of(r.raw("start_time")), instant_of(r.raw("end_time")),
                    text("notes")});
  }
  return write_aggregated_summary(summarise(rows, *window));
}

}  // namespace halvo::aggregated

HALVO_JSON_RECORD_INSTANCE(halvo::aggregated::SessionFilter);
HALVO_JSON_RECORD_INSTANCE(halvo::aggregated::ChartRow);
HALVO_JSON_RECORD_INSTANCE(halvo::aggregated::CategoryTotal);
HALVO_JSON_RECORD_INSTANCE(halvo::aggregated::PeriodSession);
HALVO_JSON_RECORD_INSTANCE(halvo::aggregated::AggregatedSummary);
