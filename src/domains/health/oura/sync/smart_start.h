#pragma once
// The first day of the smart sync's window. A full run starts at the first day with activity
// data (probed in windows of 31 days from 2023-01-03); a window that could not be read (refused,
// unanswered, a body that is no JSON) is never taken for an empty one: the run fails and names
// it, so that no day of the account's history is passed over unseen. A recent run at the first day without a
// stored row within the look-back, else one day before the newest final day (or eight days
// before today when no day is final). A recent run's window also reaches back to the first day
// of the look-back whose row is not final and was synced six hours ago or longer (a day stored
// with members missing behind the newest final day), as to a day without a row.
#include <optional>
#include <string_view>

#include "domains/health/oura/records/oura_records.h"
#include "domains/health/oura/sync/day_fetch.h"
#include "domains/health/oura/sync/oura_api.h"

namespace halvo {
struct Outside;
}

namespace halvo::oura {

inline constexpr Date kFirstProbeDay{std::chrono::year(2023), std::chrono::month(1), std::chrono::day(3)};
inline constexpr long long kDefaultLookbackDays = 90;

// OURA_SYNC_LOOKBACK_DAYS of `settings` as a signed decimal number ("+" allowed); 90 when unset,
// empty or not a number. Kept within a thousand years either way so that the window stays a
// calendar range.
long long lookback_days(const env::Settings& settings);

// Errors: "Oura lieferte gar keine Activity-Daten" (every window read, none with a day), the
// probe's failure, and the texts of the stored-day lookups.
Result<Date> choose_smart_sync_start(std::string_view token, Date today, Instant now, bool full,
                                     const rest::RestClient& target, const Outside& outside);

// The `day` of the first record of the first window whose reply holds one; none when every
// window's reply was read and none does. The first window that cannot be read ends the probe:
// "Activity-Probe <first> bis <last> fehlgeschlagen: " and "Oura lehnte die Abfrage ab: 429 Too
// Many Requests (Retry-After: 30)" for a status outside 200..299, "die Abfrage kam nicht an
// (<HTTP Fehler: …>)" without a reply, "die Antwort war unlesbar (<JSON Parsing Fehler: …>)".
Result<std::optional<Date>> find_first_activity_day(std::string_view token, Date first, Date last,
                                                    const Outside& outside);
// Errors: "HTTP Fehler: ", "Fehlerhafte Antwort: ", "JSON Parsing Fehler: " with the cause;
// `outcome` notes how the request went (read_collection_reply).
Result<json::Value> fetch_daily_activity(std::string_view token, Date first, Date last, const Outside& outside,
                                         FetchOutcome* outcome = nullptr);
// The first day of first..last without a stored row; none when every day has one.
Result<std::optional<Date>> find_first_missing_day(const rest::RestClient& target, Date first, Date last);
// The first day of first..last whose stored row is not final and was synced at `synced_by` or
// before; none when there is none. Errors: the HTTP client's text, or the reader's for an answer
// that holds no rows.
Result<std::optional<Date>> find_first_stale_day(const rest::RestClient& target, Date first, Date last,
                                                 Instant synced_by);
// SUPABASE_URL / SUPABASE_KEY read from the room's settings ("SUPABASE_URL fehlt", "SUPABASE_KEY fehlt").
Result<std::optional<Date>> fetch_last_finalized_day(const Outside& outside);

}  // namespace halvo::oura
