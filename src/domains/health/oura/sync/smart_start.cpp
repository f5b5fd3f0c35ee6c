/*
 * Works out where a sync window begins, from two sources: the activity listing of the Oura API and
 * the rows already stored. A full run walks the API forward window by window until a day turns up.
 * A recent run asks only the stored rows, first for a gap, then for the newest final day, and last
 * for an older row that is still open. choose_smart_sync_start() ties the lookups together, and an
 * error in one it needs ends the choice without falling back to another day.
 */
#include "domains/health/oura/sync/smart_start.h"

#include <algorithm>
#include <charconv>
#include <set>

#include <fmt/format.h>

#include "domains/health/oura/sync/day_fetch.h"
#include "domains/health/oura/sync/smart_sync.h"
#include "platform/outside/outside.h"
#include "support/result.h"
#include "support/text/text.h"
#include "support/time/calendar.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::oura {
namespace {

constexpr long long kLookbackBound = 366'000;  // about a thousand years

// Sends one request and follows no further pages, so it suits queries that carry their own limit;
// longer lists go through oura_data_rows_text(). The status is not looked at: an error reply is
// turned down because its body does not read as a list of rows.
Result<std::vector<stored_dates::Row>> stored_rows(const rest::RestClient& target, std::string_view query,
                                                   http::Client& client) {
  HALVO_ASSIGN_OR_RETURN(auto reply, client.send(oura_data_request(target, "GET", query)));
  auto rows = read_row_list_text(reply.body);
  if (!rows) return fail(http::decode_error_text(rows.error()));
  return rows;
}

// A probe window that could not be read: refused, unanswered or unreadable, never empty.
std::string probe_failure_text(Date first, Date last, const FetchOutcome& outcome, const std::string& error) {
  std::string why;
  switch (outcome.failure) {
    case FetchOutcome::Failure::refused: why = "Oura lehnte die Abfrage ab: " + outcome.refusal.value_or(error); break;
    case FetchOutcome::Failure::no_reply: why = "die Abfrage kam nicht an (" + error + ")"; break;
    // The caller comes here only with an error in hand, so an outcome that notes no failure is
    // worded as an unreadable answer too.
    case FetchOutcome::Failure::none:
    case FetchOutcome::Failure::unreadable: why = "die Antwort war unlesbar (" + error + ")"; break;
  }
  return fmt::format("Activity-Probe {} bis {} fehlgeschlagen: {}", time::format_date(first), time::format_date(last),
                     why);
}

}  // namespace

long long lookback_days(const env::Settings& settings) {
  auto text = settings.get("OURA_SYNC_LOOKBACK_DAYS");
  if (!text || text->empty()) return kDefaultLookbackDays;
  std::string_view s = *text;
  // std::from_chars takes a leading '-' but no '+', so one plus sign is removed first.
  if (s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return kDefaultLookbackDays;
  long long n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // The whole text must be a number: "12x" gives 90, and so does a number too large for long long.
  // One that fits but is out of bounds is clamped instead, so "500000" becomes 366000. A negative
  // value such as "-5" puts the start of the look-back five days after today.
  if (ec != std::errc() || end != s.data() + s.size()) return kDefaultLookbackDays;
  return std::clamp(n, -kLookbackBound, kLookbackBound);
}

Result<json::Value> fetch_daily_activity(std::string_view token, Date first, Date last, const Outside& outside,
                                         FetchOutcome* outcome) {
  auto reply = oura_client(outside).send(
      oura_collection_request(outside, "daily_activity", token, time::format_date(first), time::format_date(last)));
  return read_collection_reply(reply, false, outcome);
}

Result<std::optional<Date>> find_first_activity_day(std::string_view token, Date first, Date last,
                                                    const Outside& outside) {
  for (Date cursor = first; time::days_between(cursor, last) >= 0;) {
    // Both ends count, so adding 30 gives 31 days: 2023-01-03 to 2023-02-02, then on from
    // 2023-02-03. The last window is cut at `last`.
    Date window_end = std::min(time::add_days(cursor, 30), last, [](Date a, Date b) { return a < b; });
    FetchOutcome outcome;
    auto doc = fetch_daily_activity(token, cursor, window_end, outside, &outcome);
    if (!doc) return fail(probe_failure_text(cursor, window_end, outcome, doc.error()));
    if (doc->is_object() && doc->contains("data")) {
      const auto& data = (*doc)["data"];
      // Only the first record is looked at. If it has no readable `day`, the probe goes on to the
      // next window rather than to the next record.
      if (data.is_array() && !data.empty() && data[0].is_object() && data[0].contains("day") &&
          data[0]["day"].is_string())
        if (auto day = time::parse_date(data[0]["day"].get<std::string>(), "%Y-%m-%d"))
          return std::optional<Date>(*day);
    }
    cursor = time::add_days(window_end, 1);
  }
  return std::optional<Date>();
}

Result<std::optional<Date>> find_first_missing_day(const rest::RestClient& target, Date first, Date last) {
  // The look-back can span more days than the service hands out at once.
  HALVO_ASSIGN_OR_RETURN(auto text, oura_data_rows_text(target, "?select=date&date=gte." + time::format_date(first) + "&date=lte." +
                                              time::format_date(last) + "&order=date.asc"));
  auto rows = read_row_list_text(text);
  if (!rows) return fail(http::decode_error_text(rows.error()));
  std::set<Date> stored;
  for (const auto& r : *rows) stored.insert(r.date);
  // Walks the calendar rather than the rows, since a gap shows only as a date that is absent: with
  // the 1st, 2nd and 4th stored, the answer is the 3rd. When `first` lies after `last` the loop
  // does not run and there is no gap.
  for (Date d = first; time::days_between(d, last) >= 0; d = time::add_days(d, 1))
    if (!stored.contains(d)) return std::optional<Date>(d);
  return std::optional<Date>();
}

Result<std::optional<Date>> find_first_stale_day(const rest::RestClient& target, Date first, Date last,
                                                 Instant synced_by, http::Client& client) {
  // The instant is percent-encoded because it stands in a query string, where a '+' would be read
  // as a blank. The order and the limit together make the one row returned the earliest match.
  HALVO_ASSIGN_OR_RETURN(auto rows, stored_rows(target,
                          "?select=date&day_finalized=eq.false&synced_at=lte." +
                              text::percent_encode(time::to_rfc3339(synced_by)) + "&date=gte." +
                              time::format_date(first) + "&date=lte." + time::format_date(last) +
                              "&order=date.asc&limit=1",
                          client));
  if (rows.empty()) return std::optional<Date>();
  return std::optional<Date>(rows.front().date);
}

Result<std::optional<Date>> fetch_last_finalized_day(const Outside& outside) {
  HALVO_ASSIGN_OR_RETURN(auto target, rest_client_from_settings(outside, "SUPABASE_URL fehlt", "SUPABASE_KEY fehlt"));
  // No lower bound is set, so the day found may be older than the look-back.
  HALVO_ASSIGN_OR_RETURN(auto rows, stored_rows(target, "?select=date&day_finalized=eq.true&order=date.desc&limit=1", *outside.http()));
  if (rows.empty()) return std::optional<Date>();
  return std::optional<Date>(rows.front().date);
}

Result<Date> choose_smart_sync_start(std::string_view token, Date today, Instant now, bool full,
                                     const rest::RestClient& target, const Outside& outside) {
  if (full) {
    HALVO_ASSIGN_OR_RETURN(auto first, find_first_activity_day(token, kFirstProbeDay, today, outside));
    // A full run has no other day to start from, so an account without activity data is an error
    // here, not an empty window.
    if (!first) return fail("Oura lieferte gar keine Activity-Daten");
    return *first;
  }
  const Date window_start = time::add_days(today, -lookback_days(outside.setting()));
  HALVO_ASSIGN_OR_RETURN(auto gap, find_first_missing_day(target, window_start, today));
  HALVO_ASSIGN_OR_RETURN(auto last_final, fetch_last_finalized_day(outside));
  // A gap wins over the newest final day. Without a gap, a newest final day of 18 May gives 17
  // May; with no final day at all, 20 May as today gives 20 - 7 - 1 = 12 May.
  const Date start = gap ? *gap : time::add_days(last_final.value_or(time::add_days(today, -7)), -1);
  // A look-back that reaches before the start may hold a day that a sync left open (members
  // refused) and nothing took up again since: the window begins there.
  if (time::days_between(window_start, start) <= 0) return start;
  // The search stops the day before `start`, because choose_smart_sync_days() checks the rows from
  // `start` on one by one. It uses the same age limit as that check, so a day found here is also
  // due there.
  HALVO_ASSIGN_OR_RETURN(auto stale, find_first_stale_day(target, window_start, time::add_days(start, -1),
                                    now - std::chrono::seconds(kPastResyncSeconds), *outside.http()));
  return stale.value_or(start);
}

}  // namespace halvo::oura
