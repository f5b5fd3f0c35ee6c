#include "domains/productivity/timehalvo/aggregated/summary.h"

#include <charconv>
#include <chrono>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "shared/db/pg_pool.h"
#include "support/json/writer.h"
#include "support/result.h"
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
    HALVO_ASSIGN_OR_RETURN(auto t, time::parse_rfc3339_telling_missing_days(*filter.start_date));
    w.lower = t.instant;
  }
  if (filter.end_date) {
    HALVO_ASSIGN_OR_RETURN(auto t, time::parse_rfc3339_telling_missing_days(*filter.end_date));
    w.upper = t.instant;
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

namespace {

// The summary built while the rows go by: the tallies own their keys (a
// visited row's texts live only while it is looked at), each session is
// written as it is counted, and the text is put together once at the end.
class OnePass {
 public:
  explicit OnePass(const Window& window) : window_(window) { sessions_.reserve(kFirstRoom); }

  void add(std::optional<std::string_view> workspace, std::optional<std::string_view> aspect,
           std::optional<std::string_view> start_text, std::optional<std::string_view> end_text,
           std::optional<std::string_view> notes) {
    if (!workspace || !aspect) return;
    const auto start = instant_of(start_text);
    if (!start) return;
    const auto end = instant_of(end_text);
    if (!end) return;
    const time::Instant from = window_.lower && *window_.lower > *start ? *window_.lower : *start;
    const time::Instant to = window_.upper && *window_.upper < *end ? *window_.upper : *end;
    const std::int32_t seconds = clipped_seconds(from, to);
    if (seconds == 0) return;
    const std::int64_t minutes = seconds / 60;
    // A name holds no NUL (the database keeps none), so "workspace NUL
    // aspect" sorts as the pair does.
    scratch_.assign(*workspace);
    scratch_ += '\0';
    scratch_ += *aspect;
    tally(by_pair_, scratch_) += minutes;
    tally(by_aspect_, *aspect) += minutes;
    by_day_[utc_day(*start)] += minutes;
    head_.total_minutes += minutes;

    sessions_ += sessions_.empty() ? "{\"workspace\":" : ",{\"workspace\":";
    json::append_string(sessions_, *workspace);
    sessions_ += ",\"aspect\":";
    json::append_string(sessions_, *aspect);
    // The RFC 3339 forms hold nothing a JSON string escapes.
    sessions_ += ",\"start_time\":\"";
    time::append_rfc3339(sessions_, *start);
    sessions_ += "\",\"end_time\":\"";
    time::append_rfc3339(sessions_, *end);
    sessions_ += '"';
    sessions_ += ",\"duration_seconds\":";
    char digits[16];
    sessions_.append(digits, std::to_chars(digits, digits + sizeof digits, seconds).ptr);
    sessions_ += ",\"notes\":";
    if (notes)
      json::append_string(sessions_, *notes);
    else
      sessions_ += "null";
    sessions_ += '}';
  }

  std::string finish() {
    for (const auto& [pair, minutes] : by_pair_) {
      if (head_.top_category && minutes <= head_.top_category->minutes) continue;
      const auto cut = pair.find('\0');
      head_.top_category = CategoryTotal{pair.substr(0, cut), pair.substr(cut + 1), minutes};
    }
    std::map<std::string, std::int64_t> by_month;
    for (const auto& [day, minutes] : by_day_) by_month[time::format(day_start(day), "%Y-%m")] += minutes;
    for (const auto& [label, minutes] : by_month) head_.monthly_chart.push_back({label, minutes});
    for (const auto& [label, minutes] : by_aspect_) head_.category_chart.push_back({label, minutes});
    // The summary without sessions ends in `"period_sessions":[]}`: the
    // sessions go between the brackets.
    std::string head = write_aggregated_summary(head_);
    head.resize(head.size() - 2);
    sessions_.insert(0, head);
    sessions_ += "]}";
    return std::move(sessions_);
  }

 private:
  using Tally = std::map<std::string, std::int64_t, std::less<>>;
  static std::int64_t& tally(Tally& t, std::string_view key) {
    auto at = t.find(key);
    if (at == t.end()) at = t.emplace(std::string(key), 0).first;
    return at->second;
  }

  // The rows come as a stream of unknown length. Room is address space,
  // not memory (pages are taken as they are written), so the text gets room
  // for some hundred thousand sessions at once: copying a long text each
  // time it outgrows its room, into memory new to the process, costs more
  // than writing it.
  static constexpr std::size_t kFirstRoom = std::size_t{64} << 20;

  const Window& window_;
  AggregatedSummary head_;
  Tally by_pair_;
  Tally by_aspect_;
  std::unordered_map<std::int64_t, std::int64_t> by_day_;  // minutes per UTC day
  std::string scratch_;
  std::string sessions_;
};

// Column places in the query's order.
constexpr std::size_t kWorkspace = 0, kAspect = 1, kStart = 2, kEnd = 3, kNotes = 5;

}  // namespace

std::string summarise_rows(const db::Rows& rows, const Window& window) {
  OnePass pass(window);
  for (const auto& r : rows) pass.add(r.raw(kWorkspace), r.raw(kAspect), r.raw(kStart), r.raw(kEnd), r.raw(kNotes));
  return pass.finish();
}

Result<std::string> get_aggregated_summary(const SessionFilter& filter, const db::PoolCell& cell) {
  HALVO_ASSIGN_OR_RETURN(auto pool, cell.get());
  HALVO_ASSIGN_OR_RETURN(auto window, read_window(filter));
  OnePass pass(window);
  HALVO_TRY(pool->visit(kSessionsSql, {bound(window.lower), bound(window.upper)}, [&](const db::RowView& r) {
    pass.add(r.raw(kWorkspace), r.raw(kAspect), r.raw(kStart), r.raw(kEnd), r.raw(kNotes));
  }));
  return pass.finish();
}

}  // namespace halvo::aggregated

HALVO_JSON_RECORD_INSTANCE(halvo::aggregated::SessionFilter);
HALVO_JSON_RECORD_INSTANCE(halvo::aggregated::ChartRow);
HALVO_JSON_RECORD_INSTANCE(halvo::aggregated::CategoryTotal);
HALVO_JSON_RECORD_INSTANCE(halvo::aggregated::PeriodSession);
HALVO_JSON_RECORD_INSTANCE(halvo::aggregated::AggregatedSummary);
