#include "domains/health/oura/history/step_streak.h"

#include <fmt/format.h>

#include "config/birthdate.h"
#include "shared/db/pg_pool.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::oura {
namespace {

using namespace std::chrono;

constexpr time::Date kFallbackDay{year(1970), month(1), day(1)};

time::Date bound(const std::string& text) {
  auto d = time::parse_date(text);
  return d ? *d : kFallbackDay;
}

constexpr const char* kTodaySteps = "SELECT (activity->>'steps')::INTEGER as steps FROM oura_data WHERE date = $1::date";
constexpr const char* kTodayFrozen = "SELECT 1 FROM freeze_days WHERE date = $1::date";
constexpr const char* kBirthdayFreeze =
    "INSERT INTO public.freeze_days (date, source, reason) VALUES ($1::date, 'auto', 'birthday') "
    "ON CONFLICT DO NOTHING";
constexpr const char* kStreakRows = R"(SELECT
  od.date,
  (activity ->> 'steps')::INTEGER     AS steps,
  COALESCE(day_finalized, false)      AS day_finalized,
  EXISTS (SELECT 1
          FROM public.freeze_days fd
          WHERE fd.date = od.date)   AS is_freeze
FROM public.oura_data od
WHERE date >= (now() AT TIME ZONE 'UTC')::date - INTERVAL '365 days'
ORDER BY date DESC)";
constexpr const char* kRestModes = R"(SELECT date, rest_mode
FROM public.oura_data
WHERE rest_mode IS NOT NULL
ORDER BY date DESC)";
constexpr const char* kTodayFreeze = R"(SELECT
  BOOL_OR(source = 'auto')   AS is_auto,
  BOOL_OR(source = 'manual') AS is_manual,
  MAX(reason)                AS reason
FROM public.freeze_days
WHERE date = $1::date)";

// Whether today gets the birthday freeze: not when the goal is reached or today already has
// a freeze row. Both reads go out together; the first one's error comes first.
Result<bool> birthday_freeze_due(db::Pool& pool, const std::string& today) {
  db::Batch reads;
  reads.add(kTodaySteps, {today});
  reads.add(kTodayFrozen, {today});
  HALVO_ASSIGN_OR_RETURN(auto results, pool.run(reads));
  HALVO_ASSIGN_OR_RETURN(auto steps, db::first_row_if_any(std::move(results[0])));
  if (steps) {
    HALVO_ASSIGN_OR_RETURN(auto n, steps->opt_i64("steps"));
    if (n && *n >= kStepGoal) return false;
  }
  HALVO_ASSIGN_OR_RETURN(auto frozen, db::first_row_if_any(std::move(results[1])));
  return !frozen;
}

}  // namespace

bool is_birthday_on(std::optional<time::Date> birthdate, time::Date d) {
  return birthdate && birthdate->month() == d.month() && birthdate->day() == d.day();
}

bool rest_mode_covers(const json::Value& v, time::Date d, time::Date today) {
  if (!v.is_object()) return false;
  auto start = v.find("start_day");
  if (start == v.end() || !start->is_string()) return false;
  auto end = v.find("end_day");
  time::Date last = today;
  if (end != v.end() && end->is_string()) {
    if (end->get<std::string>() != "NULL") last = bound(end->get<std::string>());
  } else if (end != v.end() && !end->is_null()) {
    return false;
  }
  return bound(start->get<std::string>()) <= d && d <= last;
}

int compute_step_streak(const std::vector<StreakDay>& days, const std::vector<json::Value>& rest_modes,
                        std::optional<time::Date> birthdate, time::Date today) {
  int count = 0;
  for (const auto& day : days) {
    bool resting = false;
    for (const auto& r : rest_modes) resting = resting || rest_mode_covers(r, day.date, today);
    if (resting || day.is_freeze || !day.day_finalized) continue;
    const bool reached = day.steps && *day.steps >= kStepGoal;
    if (is_birthday_on(birthdate, day.date) && !reached) continue;
    if (!reached) break;
    ++count;
  }
  return count;
}

Result<std::string> get_step_streak(time::Date today, const db::PoolCell& cell) {
  HALVO_ASSIGN_OR_RETURN(auto pool, cell.get());
  std::optional<time::Date> birthdate;
  if (auto b = config::read_birthdate(); b) birthdate = *b;
  const bool birthday_today = is_birthday_on(birthdate, today);
  // The streak's two reads go out together, behind the birthday freeze when today gets one
  // (a failed insert changes nothing the caller sees).
  db::Batch reads;
  if (birthday_today) {
    HALVO_ASSIGN_OR_RETURN(auto due, birthday_freeze_due(*pool, time::format_date(today)));
    if (due) reads.add(kBirthdayFreeze, {time::format_date(today)});
  }
  const std::size_t streak_at = reads.add(kStreakRows);
  const std::size_t modes_at = reads.add(kRestModes);
  auto results = pool->run(reads);
  if (!results) return fail(results.error().context("Database query failed: "));
  const auto& rows = (*results)[streak_at];
  if (!rows) return fail(rows.error().context("Database query failed: "));
  std::vector<StreakDay> days;
  for (const auto& row : *rows) {
    auto date = row.text("date");
    auto steps = row.opt_i64("steps");
    auto finalized = row.boolean("day_finalized");
    auto frozen = row.boolean("is_freeze");
    if (!date || !steps || !finalized || !frozen) return fail("Database query failed: unreadable streak row");
    auto parsed = time::parse_date(*date);
    if (!parsed) return fail("Database query failed: unreadable date " + text::quoted_start(*date));
    days.push_back({*parsed, *steps ? std::optional<long>(**steps) : std::nullopt, *finalized, *frozen});
  }
  const auto& modes = (*results)[modes_at];
  if (!modes) return fail(modes.error().context("Rest mode check failed: "));
  std::vector<json::Value> rest_modes;
  for (const auto& row : *modes) {
    auto value = row.opt_json("rest_mode");
    if (value && *value) rest_modes.push_back(std::move(**value));
  }
  const int count = compute_step_streak(days, rest_modes, birthdate, today);
  return fmt::format(R"({{"streak_count":{},"is_birthday_today":{}}})", count, birthday_today);
}

Result<std::string> get_today_freeze_info(time::Date today, const db::PoolCell& cell) {
  HALVO_ASSIGN_OR_RETURN(auto pool, cell.get());
  auto row = pool->query_one(kTodayFreeze, {time::format_date(today)});
  if (!row) return fail(row.error().context("Database query failed: "));
  auto is_auto = row->opt_boolean("is_auto");
  auto is_manual = row->opt_boolean("is_manual");
  auto reason = row->opt_text("reason");
  if (!is_auto || !is_manual || !reason) return fail("Database query failed: unreadable freeze row");
  return fmt::format(R"({{"is_auto_freeze":{},"is_manual_freeze":{},"reason":{}}})", is_auto->value_or(false),
                     is_manual->value_or(false), *reason ? json::quote(**reason) : std::string("null"));
}

}  // namespace halvo::oura
