/*
 * Runs one smart sync from start to end: it settles the window, refreshes open rest-mode periods,
 * picks the days that are due, syncs them in parallel and marks the complete ones final. The row
 * of each day decides whether it is taken up again, through its `synced_at` and `day_finalized`.
 * The syncing of a single day is left to the DayRunner passed in, of which only a short result is
 * kept. Rows are read after the rest-mode upsert, which changes those two columns, and days are
 * marked final only after all day syncs have ended.
 */
#include "domains/health/oura/sync/smart_sync.h"

#include <functional>

#include <fmt/format.h>

#include "domains/health/oura/sync/oura_api.h"
#include "domains/health/oura/sync/rest_mode.h"
#include "domains/health/oura/sync/smart_start.h"
#include "domains/logging/log.h"
#include "platform/outside/outside.h"
#include "platform/shell/events.h"
#include "platform/shell/spread.h"
#include "shared/db/outside.h"
#include "support/result.h"
#include "support/time/calendar.h"
#include "support/time/format.h"
#include "support/time/parse.h"

// Has to stand ahead of sync_state(), whose json::from_text() call uses it. The three fields match
// the columns which that query selects.
template <>
struct halvo::json::Record<halvo::oura::SyncStateRow> {
  using C = halvo::oura::SyncStateRow;
  static constexpr std::string_view name = "Row";
  static constexpr auto fields =
      std::make_tuple(field("date", &C::date).read_with(&oura::read_row_date).write_with(&oura::row_date_value),
                      HALVO_FIELDS(synced_at, day_finalized));
};

namespace halvo::oura {
namespace {

// What a day's task keeps while the others run: the outcome, not the record.
enum class DayResult { saved_complete, saved_incomplete, other, failed };

DayResult summarize(const Result<DaySyncOutcome>& r) {
  if (!r) return DayResult::failed;
  // A run that succeeded without saving a new entry is neither counted as imported nor marked
  // final.
  if (r->status.kind != SyncStatus::Kind::NewEntrySaved) return DayResult::other;
  return r->failed_members == 0 ? DayResult::saved_complete : DayResult::saved_incomplete;
}

// The day syncs of `days`, at most `parallel` at a time (the calling thread
// and up to parallel - 1 blocking workers), results in the order of `days`.
std::vector<DayResult> run_days(const std::vector<Date>& days, int parallel, const DayRunner& run_day) {
  // The list gets its full size before any task starts, and each task writes only its own element,
  // so no lock is needed.
  std::vector<DayResult> results(days.size(), DayResult::failed);
  const std::function<void(std::size_t)> one_day = [&](std::size_t i) {
    // Catching everything here confines an exception to its own day: the others still run, and
    // none escapes into a worker thread.
    try {
      results[i] = summarize(run_day(days[i]));
    } catch (...) {
      results[i] = DayResult::failed;  // a task that ended abnormally
    }
  };
  if (parallel <= 1) {
    for (std::size_t i = 0; i < days.size(); ++i) one_day(i);
  } else {
    shell::spread_over_workers(days.size(), one_day, static_cast<std::size_t>(parallel - 1));
  }
  return results;
}

long long age_seconds(const SyncStateRow& row, Date today, Instant now) {
  auto synced = time::parse_rfc3339(row.synced_at);
  // A `synced_at` that cannot be read counts as the start of today in UTC, so at 05:00 UTC such a
  // row is 18000 seconds old. It thus becomes due later in the day instead of at once.
  Instant at = synced ? synced->instant : time::start_of_day_utc(today);
  return std::chrono::duration_cast<std::chrono::seconds>(now - at).count();
}

Result<std::map<Date, SyncStateRow>> sync_state(const rest::RestClient& target, Date from, Date today) {
  // A long sync reaches back over more days than the service hands out at once.
  HALVO_ASSIGN_OR_RETURN(auto text, oura_data_rows_text(target, "?select=date,synced_at,day_finalized&date=gte." + time::format_date(from) +
                                              "&date=lte." + time::format_date(today) + "&order=date.asc"));
  auto rows = json::from_text<std::vector<SyncStateRow>>(text);
  if (!rows) return fail(http::decode_error(rows.error()));
  std::map<Date, SyncStateRow> by_day;
  // Days without a row are simply absent from the map, which is how choose_smart_sync_days() knows
  // them. If a date came twice, the later row would hold.
  for (auto& r : *rows) by_day[r.date] = std::move(r);
  return by_day;
}

// Marks a day final. A transport failure is an error; a refusal leaves the day open and is logged.
Status mark_day_finalized(const rest::RestClient& target, Date day, http::Client& client) {
  auto request = oura_data_request(target, "PATCH", "?date=eq." + time::format_date(day));
  request.json_body(R"({"day_finalized":true})");
  HALVO_ASSIGN_OR_RETURN(auto reply, client.send(request));
  if (!reply.success())
    log::warn("health", log::Origin{"oura", "sync_smart", "mark_day_finalized"},
              fmt::format("Day {} not finalised: {}", time::format_date(day), reply.status_text()));
  return {};
}

}  // namespace

// A day without a row is due, a final one is passed over, and an open one is due once its age
// reaches the limit, which is a separate one for today. The open rest-mode day is then judged by
// its own rule, even if it lies before `start`.
std::vector<Date> choose_smart_sync_days(const std::map<Date, SyncStateRow>& rows, Date start, Date today,
                                         Instant now, std::optional<Date> rest_mode_day) {
  std::vector<Date> days;
  for (Date d = start; time::days_between(d, today) >= 0; d = time::add_days(d, 1)) {
    auto it = rows.find(d);
    if (it == rows.end()) {
      days.push_back(d);
      continue;
    }
    if (it->second.day_finalized) continue;
    const long long age = age_seconds(it->second, today, now);
    if (age >= (d == today ? kTodayResyncSeconds : kPastResyncSeconds)) days.push_back(d);
  }
  // The search keeps the day from being listed twice, which could have two workers syncing it at
  // once. The upsert has usually just renewed its `synced_at`, so the age check above passes over
  // it; here being open is enough. It goes at the end, so the list need not be in date order.
  if (rest_mode_day && std::find(days.begin(), days.end(), *rest_mode_day) == days.end()) {
    auto it = rows.find(*rest_mode_day);
    if (it == rows.end() || !it->second.day_finalized ||
        age_seconds(it->second, today, now) >= kRestModeResyncSeconds)
      days.push_back(*rest_mode_day);
  }
  return days;
}

bool may_finalize(Date day, bool saved_complete, Instant now) {
  // The wait counts from the start of the day in UTC, not from its end. A day with failed members
  // stays open however old it is.
  return saved_complete && now >= time::start_of_day_utc(day) + kFinalAfter;
}

Result<std::string> run_smart_oura_sync(const std::optional<std::string>& mode, const db::Outside& outside,
                                        const DayRunner& run_day) {
  const time::Clock& clock = outside.time();
  auto token = read_oura_token();
  if (!token) return fail(token.error().context("Store-Fehler: "));
  // A missing token ends the run here, whereas an empty string counts as a token and goes on.
  if (!*token) return fail("Kein Oura-Token im Store");

  const Date today = time::today_utc(clock);
  const bool full = mode == "full";
  HALVO_ASSIGN_OR_RETURN(auto target, rest_client_from_settings(outside, "SUPABASE_URL environment variable not set",
                                          "SUPABASE_KEY environment variable not set"));

  // Looked up before the upsert below, which may store an `end_time` and so make the day
  // impossible to find as open.
  auto rest_day = find_open_rest_mode_day(outside.pool());
  if (!rest_day) return fail(rest_day.error().context("Rest-Mode-Check: "));

  // Chosen before the upsert as well: that can add rows for days that had none, which would hide a
  // gap, and it takes back the final mark that the fallback start relies on.
  HALVO_ASSIGN_OR_RETURN(auto start, choose_smart_sync_start(**token, today, clock.now(), full, target, outside));

  Date fetch_from = start;
  if (*rest_day) {
    HALVO_ASSIGN_OR_RETURN(auto periods, fetch_rest_mode_periods(**token, **rest_day, today, outside));
    HALVO_TRY(upsert_rest_mode_periods(periods, outside.pool()));
    // Only the reading of rows is widened. The days between the rest-mode day and `start` are not
    // synced, but without its row the rest-mode day would look like one never stored.
    if (**rest_day < start) fetch_from = **rest_day;
  }

  HALVO_ASSIGN_OR_RETURN(auto rows, sync_state(target, fetch_from, today));
  const std::vector<Date> days = choose_smart_sync_days(rows, start, today, clock.now(), *rest_day);
  if (days.empty()) return std::string("Keine Updates erforderlich");

  const auto results = run_days(days, full ? kFullRunParallelDays : kRecentRunParallelDays, run_day);
  std::uint32_t imported = 0;
  for (std::size_t i = 0; i < days.size(); ++i) {
    if (results[i] != DayResult::saved_complete && results[i] != DayResult::saved_incomplete) continue;
    ++imported;
    // The clock is read again for each day, since the syncs may have taken long enough for a day
    // to pass the limit.
    if (!may_finalize(days[i], results[i] == DayResult::saved_complete, clock.now())) continue;
    // A transport failure ends the run with an error before the event is sent; the days already
    // saved stay saved.
    HALVO_TRY(mark_day_finalized(target, days[i], *outside.http()));
  }

  json::OrderedValue payload;
  payload["imported"] = imported;
  payload["mode"] = full ? "full" : "recent";
  // Counts the failed days too: five days with one failed and four saved give `imported` 4 and
  // `total_processed` 5.
  payload["total_processed"] = days.size();
  shell::emit("oura_data_updated", json::write(payload));
  return fmt::format("Sync beendet: {} neue Tage verarbeitet", imported);
}

}  // namespace halvo::oura
