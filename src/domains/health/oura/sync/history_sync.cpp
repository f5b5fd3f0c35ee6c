/*
 * Walks a range of days in ascending order and hands each to the caller's `sync_day`, counting
 * those that brought something new. The range comes from the two optional texts; a missing start
 * is looked up as the earliest stored row, with a fixed date when that lookup fails. The days run
 * one after the other, so when the service is out of reach the loop can stop at that day with an
 * exact count.
 */
#include "domains/health/oura/sync/history_sync.h"

#include <fmt/format.h>

#include "domains/health/oura/sync/oura_api.h"
#include "platform/outside/outside.h"
#include "support/result.h"
#include "support/time/calendar.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::oura {
// A stored row reduced to its day, as the first-day lookup asks for it.
struct DateRow {
  Date date = epoch_day;
};
}  // namespace halvo::oura

HALVO_JSON_RECORD_OF(halvo::oura, DateRow,
                     field("date", &C::date).read_with(&oura::read_row_date).write_with(&oura::row_date_value));

namespace halvo::oura {

Result<Date> fetch_first_oura_date(const Outside& outside) {
  HALVO_ASSIGN_OR_RETURN(auto target, rest_client_from_settings(outside, "SUPABASE_URL fehlt", "SUPABASE_KEY fehlt"));
  // Selects just the date column, so DateRow is enough to read the reply; ascending order with a
  // limit of 1 makes the front row the earliest day.
  HALVO_ASSIGN_OR_RETURN(auto reply, outside.http()->send(oura_data_request(target, "GET", "?select=date&order=date.asc&limit=1")));
  if (!reply.success()) return fail(reply.status_text());
  HALVO_ASSIGN_OR_RETURN(auto rows, json::from_text<std::vector<DateRow>>(reply.body));
  if (rows.empty()) return fail("Keine Daten gefunden");
  return rows.front().date;
}

Date first_oura_day_or_default(const Outside& outside) {
  auto first = fetch_first_oura_date(outside);
  return first ? *first : kFallbackFirstDay;
}

Result<SyncStatus> sync_oura_history(const std::optional<std::string>& start, const std::optional<std::string>& end,
                                     const Outside& outside, const DaySync& sync_day) {
  // The end is settled before the start, so when both texts are malformed the error names the end
  // date.
  Date last = time::today_utc(outside.time());
  if (end) {
    auto d = time::parse_date(*end, "%Y-%m-%d");
    if (!d) return fail("Ungültiges end-Datum");
    last = *d;
  }
  Date first{};
  if (start) {
    auto d = time::parse_date(*start, "%Y-%m-%d");
    if (!d) return fail("Ungültiges start-Datum");
    first = *d;
  } else {
    // The lookup costs a request and is made only when no start was given. Its result can lie
    // after a given `end`, which the check below then rejects.
    first = first_oura_day_or_default(outside);
  }
  if (time::days_between(first, last) < 0) return fail("start darf nicht nach end liegen");

  HistorySyncedData range{first, last, 0};
  const long long days = time::days_between(first, last);
  // Both ends are included: from 2024-03-01 to 2024-03-03 `days` is 2 and the loop runs three
  // times. Equal dates give 0 and one run.
  for (long long i = 0; i <= days; ++i) {
    const Date day = time::add_days(first, i);
    auto status = sync_day(day);
    // Out of reach, every later day would fail the same way: the run ends and says why.
    if (!status && status.error().is(ErrorKind::Unavailable))
      return fail(ErrorKind::Unavailable,
                  fmt::format("Oura nicht erreichbar: Verlauf bei {} abgebrochen, {} Tage verarbeitet ({})",
                              time::format_date(day), range.imported_days, status.error().text()));
    // Other failures fall through uncounted and the run goes on. Of five days with two already
    // synced and one failed, `imported_days` ends at 2.
    if (status && status->kind != SyncStatus::Kind::AlreadySynced) ++range.imported_days;
  }
  return SyncStatus::history_synced(range);
}

}  // namespace halvo::oura
