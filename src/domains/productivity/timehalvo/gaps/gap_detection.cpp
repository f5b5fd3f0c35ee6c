/*
 * Finds the days between the newest tracked start date and yesterday and proposes hours for each.
 * The database supplies one date and the clock supplies today; the rest is date arithmetic in UTC.
 * The proposal depends on the calendar alone, not on how long earlier sessions were.
 */
#include "domains/productivity/timehalvo/gaps/gap_detection.h"

#include <algorithm>
#include <array>
#include <optional>

#include "domains/productivity/timehalvo/gaps/date_columns.h"
#include "domains/productivity/timehalvo/gaps/gap_records.h"
#include "support/json/numbers.h"
#include "support/time/calendar.h"
#include "support/time/format.h"

namespace halvo::gaps {
namespace {

// The UTC date, whatever time zone the session or the database has.
constexpr const char* kLastTrackedSql =
    "\n        SELECT MAX((start_time AT TIME ZONE 'UTC')::date) AS last_tracked_date\n        FROM public.timehalvo\n    ";

}  // namespace

double default_day_hours(time::Date day) {
  static constexpr std::array<double, 7> kBase{5.0, 4.0, 5.0, 5.0, 4.5, 4.5, 7.0};  // Sunday first
  static constexpr std::array<double, 4> kSeason{1.1, 0.9, 0.8, 1.0};              // by quarter
  // c_encoding() counts from Sunday as 0, the order of kBase. A Monday in August gives 4.0 * 0.8 =
  // 3.2 h, a Saturday in January 7.0 * 1.1 = 7.7 h.
  const double base = kBase[time::weekday(day).c_encoding()];
  const double season = kSeason[(static_cast<unsigned>(day.month()) - 1) / 3];
  return std::clamp(base * season, 2.0, 10.0);
}

Result<json::Value> detect_tracking_gap(const db::PoolCell& cell, const time::Clock& clock) {
  auto pool = cell.get();
  if (!pool) return fail(pool.error().context("DB Pool Fehler: "));
  constexpr const char* kFailed = "Fehler beim Ermitteln des letzten Tracking-Tages: ";
  auto row = (*pool)->query_one(kLastTrackedSql);
  if (!row) return fail(row.error().context(kFailed));
  // MAX without GROUP BY yields one row even for an empty table, then holding NULL, so "nothing
  // tracked yet" arrives as an empty optional.
  auto last = opt_date(*row, "last_tracked_date");
  if (!last) return fail(last.error().context(kFailed));

  const time::Date today = time::today_utc(clock);
  // With nothing tracked the range starts seven days back and, ending yesterday, covers exactly
  // seven days.
  const time::Date first = *last ? time::add_days(**last, 1) : time::add_days(today, -7);
  // Today is left out. Last tracked 7 May, today 10 May: the gap is 8 and 9 May.
  const time::Date final_day = time::add_days(today, -1);

  json::Value o = json::Value::object();
  o["last_tracked_date"] = date_or_null(*last);
  o["today"] = time::format_date(today);
  // Tracked yesterday makes first today, a difference of -1 and no gap; a difference of 0 is a gap
  // of one day.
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

}  // namespace halvo::gaps
