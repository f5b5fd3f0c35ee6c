#include "domains/productivity/timehalvo/aggregated/summary.h"

#include <charconv>
#include <chrono>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "support/json/detail/writer.h"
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

constexpr __int128 kNanosPerDay = 86'400'000'000'000LL;

// The UTC day of an instant, counted from 1970-01-01 (earlier days negative).
std::int64_t utc_day(time::Instant t) {
  const __int128 ns = t.time_since_epoch().count();
  __int128 day = ns / kNanosPerDay;
  if (ns % kNanosPerDay < 0) --day;
  return static_cast<std::int64_t>(day);
}

time::Instant day_start(std::int64_t day) { return time::Instant(time::WideNanoseconds(day * kNanosPerDay)); }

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

std::string summarise_rows(const db::Rows& rows, const Window& window) {
  // Column places in the query's order; the texts stay in the fetched rows
  // while the counting runs, so the tallies key on views of them.
  constexpr std::size_t kWorkspace = 0, kAspect = 1, kStart = 2, kEnd = 3, kNotes = 5;
  AggregatedSummary head;
  std::map<std::pair<std::string_view, std::string_view>, std::int64_t> by_pair;
  std::map<std::string_view, std::int64_t> by_aspect;
  // Minutes per UTC day, each day's month label made once.
  std::unordered_map<std::int64_t, std::int64_t> by_day;
  std::string sessions;
  sessions.reserve(rows.size() * 160);
  for (const auto& row : rows) {
    const auto workspace = row.raw(kWorkspace);
    const auto aspect = row.raw(kAspect);
    if (!workspace || !aspect) continue;
    const auto start = instant_of(row.raw(kStart));
    if (!start) continue;
    const auto end = instant_of(row.raw(kEnd));
    if (!end) continue;
    const time::Instant from = window.lower && *window.lower > *start ? *window.lower : *start;
    const time::Instant to = window.upper && *window.upper < *end ? *window.upper : *end;
    const std::int32_t seconds = clipped_seconds(from, to);
    if (seconds == 0) continue;
    const std::int64_t minutes = seconds / 60;
    by_pair[{*workspace, *aspect}] += minutes;
    by_day[utc_day(*start)] += minutes;
    by_aspect[*aspect] += minutes;
    head.total_minutes += minutes;

    sessions += sessions.empty() ? "{\"workspace\":" : ",{\"workspace\":";
    json::detail::append_string(sessions, *workspace);
    sessions += ",\"aspect\":";
    json::detail::append_string(sessions, *aspect);
    sessions += ",\"start_time\":";
    json::detail::append_string(sessions, time::to_rfc3339(*start));
    sessions += ",\"end_time\":";
    json::detail::append_string(sessions, time::to_rfc3339(*end));
    sessions += ",\"duration_seconds\":";
    char digits[16];
    sessions.append(digits, std::to_chars(digits, digits + sizeof digits, seconds).ptr);
    sessions += ",\"notes\":";
    if (const auto notes = row.raw(kNotes))
      json::detail::append_string(sessions, *notes);
    else
      sessions += "null";
    sessions += '}';
  }
  for (const auto& [pair, minutes] : by_pair) {
    if (!head.top_category || minutes > head.top_category->minutes)
      head.top_category = CategoryTotal{std::string(pair.first), std::string(pair.second), minutes};
  }
  std::map<std::string, std::int64_t> by_month;
  for (const auto& [day, minutes] : by_day) by_month[time::format(day_start(day), "%Y-%m")] += minutes;
  for (const auto& [label, minutes] : by_month) head.monthly_chart.push_back({label, minutes});
  for (const auto& [label, minutes] : by_aspect) head.category_chart.push_back({std::string(label), minutes});

  // The summary without sessions ends in `"period_sessions":[]}`: the
  // sessions go between the brackets.
  std::string text = write_aggregated_summary(head);
  text.resize(text.size() - 2);
  text.reserve(text.size() + sessions.size() + 2);
  text += sessions;
  text += "]}";
  return text;
}

Result<std::string> get_aggregated_summary(const SessionFilter& filter, const db::PoolCell& cell) {
  auto pool = cell.get();
  if (!pool) return fail(std::move(pool.error()));
  auto window = read_window(filter);
  if (!window) return fail(std::move(window.error()));
  auto fetched = (*pool)->query(kSessionsSql, {bound(window->lower), bound(window->upper)});
  if (!fetched) return fail(std::move(fetched.error()));
  return summarise_rows(*fetched, *window);
}

}  // namespace halvo::aggregated

HALVO_JSON_RECORD_INSTANCE(halvo::aggregated::SessionFilter);
HALVO_JSON_RECORD_INSTANCE(halvo::aggregated::ChartRow);
HALVO_JSON_RECORD_INSTANCE(halvo::aggregated::CategoryTotal);
HALVO_JSON_RECORD_INSTANCE(halvo::aggregated::PeriodSession);
HALVO_JSON_RECORD_INSTANCE(halvo::aggregated::AggregatedSummary);
