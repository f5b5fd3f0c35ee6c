#pragma once
// The stored days in `oura_data`: the comparison of a fresh day with a stored one, the newest
// stored row, and the upsert of a day through the hosted database's REST interface.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "domains/health/oura/records/oura_records.h"
#include "domains/health/oura/sync/oura_api.h"
#include "platform/http/http.h"

namespace halvo {
struct Outside;
}

namespace halvo::oura {

// Every member but `created_at` and `synced_at`; floats by IEEE comparison (0.0 equals -0.0,
// NaN equals nothing), lists pair by pair in order, absent never equal to present.
bool oura_days_equal(const DailyOuraRecord& stored, const DailyOuraRecord& fresh);

template <class T>
bool oura_records_equal(const std::vector<T>& a, const std::vector<T>& b) {
  return a == b;
}

// GET <url>/rest/v1/oura_data<query>: the rows of the reply in its order. Errors: "HTTP Fehler: ...",
// "Supabase Fehler: <status> – <body>", "JSON Fehler: ...".
Result<std::vector<DailyOuraRecord>> fetch_oura_rows(const rest::RestClient& target, std::string_view query,
                                                     http::Client& client);

// The newest stored row by date (SUPABASE_URL / SUPABASE_KEY from the room's settings). Errors:
// "SUPABASE_URL fehlt", "SUPABASE_KEY fehlt", "HTTP Fehler: ...", "Supabase Fehler: <status> – <body>",
// "JSON Fehler: ...", "Keine Daten gefunden".
Result<DailyOuraRecord> fetch_latest_oura_entry(const Outside& outside);

// The body of the upsert: the day's JSON object without the keys in `left_out` (their stored
// values stay as they are); with nothing left out it is the day's whole JSON form.
std::string upsert_body(const DailyOuraRecord& day, std::span<const std::string_view> left_out = {});

// POST <SUPABASE_URL>/rest/v1/oura_data?on_conflict=date with merge-duplicates through the
// room's HTTP client, the database's address and key read from the store file. Errors: the
// settings' texts, "HTTP Fehler beim Speichern: ...", "Fehler beim Speichern: <status> – <body>".
Status upsert_oura_entry(const DailyOuraRecord& day, const Outside& outside,
                         std::span<const std::string_view> left_out = {});

// Copies into `fresh` the members named in `members` from `stored`.
void keep_stored_members(DailyOuraRecord& fresh, const DailyOuraRecord& stored,
                         std::span<const std::string_view> members);

}  // namespace halvo::oura
