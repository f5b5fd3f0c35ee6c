/*
 * Reports the state of the tracked time: the number of rows, the first and last date, the activity
 * of recent days and the days since the last session. Three queries go out together, their results
 * are unpacked in the order they were added, and the first failure ends the call with a prefix
 * naming the step. The answer is assembled after all three have been read. Its current day comes
 * from the passed clock, while the recent-days query uses the database's own time.
 */
#include "domains/productivity/timehalvo/gaps/tracking_status.h"

#include "domains/productivity/timehalvo/gaps/date_columns.h"
#include "domains/productivity/timehalvo/gaps/gap_records.h"
#include "shared/db/batch.h"
#include "support/time/calendar.h"
#include "support/time/format.h"

namespace halvo::gaps {
namespace {

// An aggregate without GROUP BY returns one row even for an empty table, so reading a first row
// works there too, with a count of 0.
constexpr const char* kCountSql = "\n        SELECT COUNT(*) as total_records\n        FROM public.timehalvo\n    ";

// The dates are the sessions' UTC dates, and the recent days count from the
// current UTC date, whatever time zone the session or the database has.
constexpr const char* kRangeSql =
    "\n        SELECT\n            MIN((start_time AT TIME ZONE 'UTC')::date) AS earliest_date,\n"
    "            MAX((start_time AT TIME ZONE 'UTC')::date) AS latest_date,\n"
    "            COUNT(DISTINCT (start_time AT TIME ZONE 'UTC')::date) AS unique_days\n        FROM public.timehalvo\n    ";

// The date seven days back is included: on the 10th the rows start at the 3rd, which makes up to
// eight dates when none lies in the future. Dates without sessions get no row.
constexpr const char* kRecentSql =
    "\n        SELECT\n            (start_time AT TIME ZONE 'UTC')::date as tracking_date,\n            COUNT(*) as sessions,\n"
    "            SUM(EXTRACT(EPOCH FROM (end_time - start_time))/3600) as total_hours\n"
    "        FROM public.timehalvo\n"
    "        WHERE (start_time AT TIME ZONE 'UTC')::date >= (now() AT TIME ZONE 'UTC')::date - INTERVAL '7 days'\n"
    "        GROUP BY (start_time AT TIME ZONE 'UTC')::date\n        ORDER BY (start_time AT TIME ZONE 'UTC')::date DESC\n    ";

}  // namespace

Result<json::Value> debug_tracking_status(const db::PoolCell& cell, const time::Clock& clock) {
  auto pool = cell.get();
  if (!pool) return fail(pool.error().context("DB Pool Fehler: "));

  // The three reads in one round trip; their errors in the order they are listed.
  db::Batch reads;
  // The order of adding fixes the indexes 0, 1 and 2 used on the results below.
  reads.add(kCountSql);
  reads.add(kRangeSql);
  reads.add(kRecentSql);
  auto results = (*pool)->run(reads);

  constexpr const char* kCountFailed = "Fehler beim Zählen der Records: ";
  // A failure of the whole batch is reported under the first read's prefix.
  if (!results) return fail(results.error().context(kCountFailed));
  auto counted = db::first_row(std::move((*results)[0]));
  if (!counted) return fail(counted.error().context(kCountFailed));
  auto total_records = counted->i64("total_records");
  if (!total_records) return fail(total_records.error().context(kCountFailed));

  constexpr const char* kRangeFailed = "Fehler beim Ermitteln des Datumsbereichs: ";
  auto range = db::first_row(std::move((*results)[1]));
  if (!range) return fail(range.error().context(kRangeFailed));
  // MIN and MAX over no rows are NULL, so both dates may be absent without that being an error.
  auto earliest = opt_date(*range, "earliest_date");
  if (!earliest) return fail(earliest.error().context(kRangeFailed));
  auto latest = opt_date(*range, "latest_date");
  if (!latest) return fail(latest.error().context(kRangeFailed));
  auto unique_days = range->i64("unique_days");
  if (!unique_days) return fail(unique_days.error().context(kRangeFailed));

  constexpr const char* kRecentFailed = "Fehler beim Ermitteln der letzten Aktivität: ";
  const auto& recent = (*results)[2];
  if (!recent) return fail(recent.error().context(kRecentFailed));
  json::Value activity = json::Value::array();
  for (const auto& row : *recent) {
    auto day = opt_date(row, "tracking_date");
    auto sessions = row.i64("sessions");
    // A day whose sessions all still run has no summed hours: it shows 0.0.
    auto hours = row.opt_f64("total_hours");
    // Covers two failures, a date that could not be read and one that is NULL, and has to come
    // before day is dereferenced twice below.
    if (!day || !*day) return fail(kRecentFailed + (day ? std::string("no tracking date") : day.error().text()));
    if (!sessions) return fail(sessions.error().context(kRecentFailed));
    if (!hours) return fail(hours.error().context(kRecentFailed));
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
  // Without a latest date there is nothing to count from, and -1 stands for that.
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
