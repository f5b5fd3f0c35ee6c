#include "domains/productivity/timehalvo/gaps/gap_detection.h"

#include <algorithm>
#include <array>
#include <optional>

#include "domains/productivity/timehalvo/gaps/gap_records.h"
#include "support/json/numbers.h"
#include "support/time/calendar.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::gaps {
namespace {

constexpr const char* kLastTrackedSql =
    "\n        SELECT MAX(start_time::date) AS last_tracked_date\n        FROM public.timehalvo\n    ";

constexpr const char* kCountSql = "\n        SELECT COUNT(*) as total_records\n        FROM public.timehalvo\n    ";

constexpr const char* kRangeSql =
    "\n        SELECT\n            MIN(start_time::date) AS earliest_date,\n"
    "            MAX(start_time::date) AS latest_date,\n"
    "            COUNT(DISTINCT start_time::date) AS unique_days\n        FROM public.timehalvo\n    ";

constexpr const char* kRecentSql =
    "\n        SELECT\n            start_time::date as tracking_date,\n            COUNT(*) as sessions,\n"
    "            SUM(EXTRACT(EPOCH FROM (end_time - start_time))/3600) as total_hours\n"
    "        FROM public.timehalvo\n        WHERE start_time::date >= CURRENT_DATE - INTERVAL '7 days'\n"
    "        GROUP BY start_time::date\n        ORDER BY start_time::date DESC\n    ";

// A date column that may be NULL.
Result<std::optional<time::Date>> opt_date(const db::Row& row, std::string_view column) {
  auto text = row.opt_text(column);
  if (!text) return fail(std::move(text.error()));
  if (!*text) return std::optional<time::Date>{};
  auto d = time::parse_date(**text, "%Y-%m-%d");
  if (!d) return fail("error occurred while decoding column \"" + std::string(column) + "\": " + d.error());
  return std::optional<time::Date>(*d);
}

json::Value date_or_null(const std::optional<time::Date>& d) {
  return d ? json::Value(time::format_date(*d)) : json::Value(nullptr);
}

}  // namespace

double default_day_hours(time::Date day) {
  static constexpr std::array<double, 7> kBase{5.0, 4.0, 5.0, 5.0, 4.5, 4.5, 7.0};  // Sunday first
  static constexpr std::array<double, 4> kSeason{1.1, 0.9, 0.8, 1.0};              // by quarter
  const double base = kBase[time::weekday(day).c_encoding()];
  const double season = kSeason[(static_cast<unsigned>(day.month()) - 1) / 3];
  return std::clamp(base * season, 2.0, 10.0);
}

Result<json::Value> detect_tracking_gap(const db::PoolCell& cell, const time::Clock& clock) {
  auto pool = cell.get();
  if (!pool) return fail("DB Pool Fehler: " + pool.error());
  constexpr const char* kFailed = "Fehler beim Ermitteln des letzten Tracking-Tages: ";
  auto row = (*pool)->query_one(kLastTrackedSql);
  if (!row) return fail(kFailed + row.error());
  auto last = opt_date(*row, "last_tracked_date");
  if (!last) return fail(kFailed + last.error());

  const time::Date today = time::today_utc(clock);
  const time::Date first = *last ? time::add_days(**last, 1) : time::add_days(today, -7);
  const time::Date final_day = time::add_days(today, -1);

  json::Value o = json::Value::object();
  o["last_tracked_date"] = date_or_null(*last);
  o["today"] = time::format_date(today);
  if (time::days_between(first, final_day) < 0) {
    o["has_gaps"] = false;
    o["message"] = "Keine Tracking-Gaps gefunden.";
    json::Value debug = json::Value::object();
    debug["start_date"] = time::format_date(first);
    debug["end_date"] = time::format_date(final_day);
    debug["gap_days"] = 0;
    o["debug_info"] = std::move(debug);
    return o;
  }

  json::Value days = json::Value::array();
  double total = 0.0;
  std::uint64_t count = 0;
  for (time::Date d = first; time::days_between(d, final_day) >= 0; d = time::add_days(d, 1)) {
    const DayHoursInput row_of_day{time::format_date(d), default_day_hours(d)};
    total += row_of_day.hours;
    ++count;
    days.push_back(write_day_hours_input(row_of_day));
  }
  json::Value period = json::Value::object();
  period["start_date"] = time::format_date(first);
  period["end_date"] = time::format_date(final_day);
  period["total_days"] = count;
  period["total_hours"] = number(total);
  period["total_default_hours"] = number(total);
  json::Value suggested = json::Value::object();
  suggested["start_date"] = time::format_date(first);
  suggested["daily_hours"] = std::move(days);

  o["has_gaps"] = true;
  o["gap_period"] = std::move(period);
  o["suggested_request"] = std::move(suggested);
  o["message"] = "📅 " + std::to_string(count) + " Tage Gap gefunden. Intelligente " + json::format_fixed(total, 1) +
                 "h Verteilung vorgeschlagen.";
  return o;
}

Result<json::Value> debug_tracking_status(const db::PoolCell& cell, const time::Clock& clock) {
  auto pool = cell.get();
  if (!pool) return fail("DB Pool Fehler: " + pool.error());

  constexpr const char* kCountFailed = "Fehler beim Zählen der Records: ";
  auto counted = (*pool)->query_one(kCountSql);
  if (!counted) return fail(kCountFailed + counted.error());
  auto total_records = counted->i64("total_records");
  if (!total_records) return fail(kCountFailed + total_records.error());

  constexpr const char* kRangeFailed = "Fehler beim Ermitteln des Datumsbereichs: ";
  auto range = (*pool)->query_one(kRangeSql);
  if (!range) return fail(kRangeFailed + range.error());
  auto earliest = opt_date(*range, "earliest_date");
  if (!earliest) return fail(kRangeFailed + earliest.error());
  auto latest = opt_date(*range, "latest_date");
  if (!latest) return fail(kRangeFailed + latest.error());
  auto unique_days = range->i64("unique_days");
  if (!unique_days) return fail(kRangeFailed + unique_days.error());

  constexpr const char* kRecentFailed = "Fehler beim Ermitteln der letzten Aktivität: ";
  auto recent = (*pool)->query(kRecentSql);
  if (!recent) return fail(kRecentFailed + recent.error());
  json::Value activity = json::Value::array();
  for (const auto& row : *recent) {
    auto day = opt_date(row, "tracking_date");
    auto sessions = row.i64("sessions");
    // A day whose sessions all still run has no summed hours: it shows 0.0.
    auto hours = row.opt_f64("total_hours");
    if (!day || !*day) return fail(kRecentFailed + (day ? std::string("no tracking date") : day.error()));
    if (!sessions) return fail(kRecentFailed + sessions.error());
    if (!hours) return fail(kRecentFailed + hours.error());
    json::Value r = json::Value::object();
    r["date"] = time::format_date(**day);
    r["sessions"] = *sessions;
    r["total_hours"] = number(hours->value_or(0.0));
    activity.push_back(std::move(r));
  }

  const time::Date today = time::today_utc(clock);
  json::Value dates = json::Value::object();
  dates["today"] = time::format_date(today);
  dates["yesterday"] = time::format_date(time::add_days(today, -1));

  json::Value status = json::Value::object();
  status["earliest_date"] = date_or_null(*earliest);
  status["latest_date"] = date_or_null(*latest);
  status["total_records"] = *total_records;
  status["unique_days"] = *unique_days;

  json::Value gap = json::Value::object();
  gap["days_since_last_tracking"] = *latest ? time::days_between(**latest, today) : -1LL;
  gap["has_data"] = *total_records > 0;
  gap["last_tracked_date"] = date_or_null(*latest);

  json::Value o = json::Value::object();
  o["current_dates"] = std::move(dates);
  o["database_status"] = std::move(status);
  o["gap_analysis"] = std::move(gap);
  o["recent_activity"] = std::move(activity);
  return o;
}

}  // namespace halvo::gaps
