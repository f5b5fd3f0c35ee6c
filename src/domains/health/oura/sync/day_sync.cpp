/*
 * Runs one day's sync from the token to the saved row, stopping at the first step that makes the
 * rest pointless. The fetches yield the list of failed members, which then steers everything after
 * it: whether the sync gives up, which stored values stand in for the comparison, and which
 * columns the upsert leaves alone. The same clock gives today's date for the request window and
 * the stamps of the record.
 */
#include "domains/health/oura/sync/day_sync.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "domains/health/oura/sync/day_assembly.h"
#include "domains/health/oura/sync/day_store.h"
#include "domains/health/oura/sync/oura_api.h"
#include "domains/logging/log.h"
#include "platform/outside/outside.h"
#include "support/result.h"
#include "support/time/format.h"

namespace halvo::oura {
namespace {

const log::Origin& origin() {
  static const log::Origin o{"oura", "sync_day", "sync_oura_day"};
  return o;
}

}  // namespace

Result<DaySyncOutcome> sync_oura_day_outcome(Date day, const Outside& outside) {
  const time::Clock& clock = outside.time();
  const std::string d = time::format_date(day);
  log::info("health", origin(), "Starting Oura sync for day: " + d);
  auto token = read_oura_token();
  if (!token) {
    log::error("health", origin(), "Store-Fehler: " + token.error().text());
    return fail(token.error().context("Store-Fehler: "));
  }
  // The store opened but held no usable token; this is a separate case from the store error above,
  // and it ends the sync before any request goes out.
  if (!*token) {
    log::error("health", origin(), "Kein Oura Token gefunden");
    return fail("Kein Oura Token gefunden");
  }
  log::debug("health", origin(), "Oura token successfully retrieved");

  const DayWindow window = day_window(day, time::today_local(clock));

  log::info("health", origin(), "Starting parallel data fetching from Oura API");
  DayFetches fetches = fetch_oura_day(**token, window, outside);
  // Collected before `fetches` is moved into the record below, because the comparison, the upsert
  // and the outcome still need it.
  const std::vector<std::string_view> failed = fetches.failed_members();
  // Only a complete failure ends the sync here. With 14 of 15 failed, the one member that was read
  // is still compared and saved.
  if (failed.size() == kDayMembers) {
    std::string text = all_members_failed_text(fetches);
    log::error("health", origin(), text);
    // Not one request went out: no connection to the service (no network, say).
    return fail(fetches.service_unreachable() ? ErrorKind::Unavailable : ErrorKind::Other, std::move(text));
  }
  if (failed.empty())
    log::info("health", origin(), "Successfully fetched all Oura data");
  else
    log::warn("health", origin(),
              fmt::format("Fetched Oura data for {} with {} failed endpoints, their stored values stay: {}", d,
                          failed.size(), fmt::join(failed, ", ")));

  DailyOuraRecord fresh = build_daily_oura_record(day, std::move(fetches), clock);

  // A failed lookup is no error of the sync: without a row to compare, the day is simply saved.
  auto latest = fetch_latest_oura_entry(outside);
  // Has to run before the comparison. If `sleep` failed, its gap in `fresh` would differ from the
  // stored value and force a save although the 14 fetched members are unchanged. A row of another
  // day must not lend its values.
  if (latest && latest->date == day) keep_stored_members(fresh, *latest, failed);
  if (latest && oura_days_equal(*latest, fresh)) {
    log::info("health", origin(), "Data for " + d + " already synced, skipping save");
    return DaySyncOutcome{SyncStatus::already_synced(), failed.size()};
  }

  log::info("health", origin(), "Saving new Oura entry for " + d);
  if (auto saved = upsert_oura_entry(fresh, outside, failed); !saved) {
    log::error("health", origin(), "Failed to save Oura entry: " + saved.error().text());
    // Of no kind: Unavailable from this day's sync says Oura was out of reach,
    // which ends a history run; the database being out of reach does not.
    return fail("Speicherfehler: " + saved.error().text());
  }
  log::info("health", origin(), "Successfully saved Oura entry for " + d);
  return DaySyncOutcome{SyncStatus::new_entry_saved(std::move(fresh)), failed.size()};
}

Result<SyncStatus> sync_oura_day(Date day, const Outside& outside) {
  HALVO_ASSIGN_OR_RETURN(auto outcome, sync_oura_day_outcome(day, outside));
  return std::move(outcome.status);
}

}  // namespace halvo::oura
