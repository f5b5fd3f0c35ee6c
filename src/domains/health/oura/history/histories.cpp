/*
 * Reads two histories from Supabase and answers them as JSON text. Both follow one path: log the
 * start, load the connection settings, build a HistoryQuery, read the rows, then keep the rows of
 * usable shape and drop the others without an error. They differ in their checks: the vascular
 * history refuses empty or unparsable dates before it loads any settings, while the resilience
 * history passes its bounds through query_value. Failed reads go through failed_history, with
 * wording chosen per history.
 */
#include "domains/health/oura/history/histories.h"

#include "config/connection_store.h"
#include "domains/health/oura/history/history_query.h"
#include "domains/logging/log.h"
#include "shared/rest/rest_client.h"
#include "support/json/numbers.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::oura {
namespace {

const log::Origin kResilience{"oura", "resilience/command", "get_oura_resilience_history"};
const log::Origin kVascular{"oura", "vascular/command", "get_oura_vascular_history"};

// Fills in a null for each of the three known members that is missing before converting, so
// {"stress": x} reads as that one value and two nones. A value that still does not convert gives
// none for the whole, not a partly filled struct.
std::optional<ResilienceContributors> contributors_of(const json::Value& v) {
  if (v.is_object()) {
    // A missing member reads as none.
    json::Value full = json::Value::object();
    for (const char* k : {"sleep_recovery", "daytime_recovery", "stress"}) full[k] = v.contains(k) ? v[k] : nullptr;
    // The remaining members are copied as well, so the conversion sees everything the row held and
    // not just the three known keys.
    for (auto& [k, x] : v.items())
      if (!full.contains(k)) full[k] = x;
    auto r = json::from_value<ResilienceContributors>(full);
    if (r) return *r;
    return std::nullopt;
  }
  auto r = json::from_value<ResilienceContributors>(v);
  if (r) return *r;
  return std::nullopt;
}

// Gives none alike for a value that is no object, a missing key and a member that is not text.
// Callers may therefore pass a null or an array without checking first.
std::optional<std::string> text_member(const json::Value& v, const char* key) {
  if (!v.is_object()) return std::nullopt;
  auto it = v.find(key);
  if (it == v.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The error log line and the answer of a failed history read; each history
// words them its own way, from what went wrong: the service refused (its
// status line and body text), an answer held no rows (InvalidData), or no
// answer came.
struct FailureWords {
  std::string logged;
  std::string answered;
};

// Writes the log lines and hands back the answer text, which the caller wraps in fail() with the
// original error kind. The status line is logged only for a refused request, as the response is
// read just in that case.
std::string failed_history(const log::Origin& origin, const rest::PageError& e, const FailureWords& words) {
  if (e.failed_status()) log::debug("health", origin, "Response status: " + e.response->status_text());
  log::error("health", origin, words.logged);
  return words.answered;
}

// The status is tested first because only a refusal has a response to quote. With status S and
// body B the log gets "HTTP error S: B" and the answer ends in "S - B". What is neither a refusal
// nor InvalidData counts as a request that got no answer.
FailureWords resilience_words(const rest::PageError& e) {
  if (e.failed_status()) {
    const std::string status = e.response->status_text();
    const std::string body = e.response->text();
    return {"HTTP error " + status + ": " + body, "❌ Fehler beim Abrufen der Resilience-Daten: " + status + " - " + body};
  }
  if (e.kind() == ErrorKind::InvalidData)
    return {"JSON parsing failed: " + e.text(), "❌ Fehler beim Parsen der JSON-Antwort: " + e.text()};
  return {"HTTP request failed: " + e.text(), "❌ HTTP Fehler beim Abrufen der Resilience-Daten: " + e.text()};
}

FailureWords vascular_words(const rest::PageError& e) {
  std::string text;
  if (e.failed_status())
    text = "Supabase API error: " + e.response->status_text() + " - " + e.response->text();
  else if (e.kind() == ErrorKind::InvalidData)
    text = "Failed to parse JSON response: " + e.text();
  else
    text = "HTTP request failed: " + e.text();
  // Log and answer share one text here, unlike the resilience wording, which logs in English and
  // answers in German.
  return {text, text};
}

}  // namespace

// Drops a row only when it is no object or has no "resilience" member. A null member still yields
// a record, with its fields left at their defaults, so it counts among the processed records.
std::optional<DailyResilienceRecord> resilience_record_from_row(const json::Value& row) {
  if (!row.is_object() || !row.contains("resilience")) return std::nullopt;
  const json::Value& r = row["resilience"];
  DailyResilienceRecord record;
  if (auto day = text_member(r, "day")) {
    // A day that does not parse leaves the field unset and keeps the rest of the record.
    if (auto date = time::parse_date(*day)) record.day = *date;
  }
  if (r.is_object() && r.contains("contributors")) record.contributors = contributors_of(r["contributors"]);
  record.id = text_member(r, "id");
  record.level = text_member(r, "level");
  return record;
}

// The bounds are not parsed as dates, so empty or odd text is not refused here but goes into the
// filter in the form query_value gives it.
Result<std::string> resilience_history(std::shared_ptr<http::Client> client, const std::string& start,
                                       const std::string& end) {
  log::info("health", kResilience, "Starting resilience history fetch: " + start + " to " + end);
  auto config = config::load_supabase_config();
  if (!config) {
    log::error("health", kResilience, "Failed to get Supabase config: " + config.error().text());
    return fail(std::move(config.error()));
  }
  // Only ever a bound of the filter.
  HistoryQuery query{"resilience", rest::query_value(start), rest::query_value(end)};
  log::debug("health", kResilience, "Query URL: " + history_query_url(config->url, query));
  auto rows = read_history(rest::RestClient(config->url, config->key, client), query);
  // The kind of the read error is kept while its text is replaced by the German answer, so callers
  // can still tell the failures apart by kind.
  if (!rows) return fail(rows.error().kind(), failed_history(kResilience, rows.error(), resilience_words(rows.error())));
  log::debug("health", kResilience, "Response status: " + http::status_text(rows->status));
  log::info("health", kResilience, "Received " + std::to_string(rows->rows.size()) + " records from Supabase");
  std::vector<DailyResilienceRecord> records;
  for (const auto& row : rows->rows)
    if (auto record = resilience_record_from_row(row)) records.push_back(std::move(*record));
  log::info("health", kResilience, "Successfully processed " + std::to_string(records.size()) + " resilience records");
  return json::to_text(records);
}

Result<std::string> vascular_history(std::shared_ptr<http::Client> client, const std::string& start,
                                     const std::string& end) {
  log::info("health", kVascular, "Starting vascular history fetch: " + start + " to " + end);
  // Tested ahead of the parsing so that an empty date gets a message of its own, not the one for a
  // wrong format.
  if (start.empty() || end.empty()) {
    log::error("health", kVascular, "Invalid date parameters: start and end dates cannot be empty");
    return fail("Start and end dates cannot be empty");
  }
  auto first = time::parse_date(start);
  if (!first) {
    log::error("health", kVascular, "Failed to parse start date: " + first.error().text());
    return fail(first.error().context("Invalid start date format: "));
  }
  auto last = time::parse_date(end);
  if (!last) {
    log::error("health", kVascular, "Failed to parse end date: " + last.error().text());
    return fail(last.error().context("Invalid end date format: "));
  }
  log::info("health", kVascular,
            "Parsed dates successfully: " + time::format_date(*first) + " to " + time::format_date(*last));
  auto config = config::load_supabase_config();
  if (!config) {
    const std::string text = "Failed to get Supabase config: " + config.error().text();
    log::error("health", kVascular, text);
    return fail(text);
  }
  // The filter takes the texts as they came in; the parsed dates serve as a check and for the log
  // line above.
  HistoryQuery query{"cardiovascular_age", start, end};
  log::debug("health", kVascular, "Query URL: " + history_query_url(config->url, query));
  auto rows = read_history(rest::RestClient(config->url, config->key, client), query);
  if (!rows) return fail(rows.error().kind(), failed_history(kVascular, rows.error(), vascular_words(rows.error())));
  log::debug("health", kVascular, "Response status: " + http::status_text(rows->status));
  log::info("health", kVascular, "Received " + std::to_string(rows->rows.size()) + " records from Supabase");
  // The array is assembled by hand, with a fixed key order of day, vascular_age, timestamp. With
  // no usable row the answer is "[]".
  std::string out = "[";
  std::size_t count = 0;
  for (const auto& row : rows->rows) {
    if (!row.is_object() || !row.contains("cardiovascular_age")) continue;
    const json::Value& v = row["cardiovascular_age"];
    auto day = text_member(v, "day");
    if (!day) continue;
    // Calling find on v is sound at this point, since text_member gave a day and so v is known to
    // be an object.
    auto age = v.find("vascular_age");
    if (age == v.end() || !age->is_number()) continue;
    // A missing or non-text timestamp falls back to the day, so the front end gets the key in
    // every element.
    const std::string timestamp = text_member(v, "timestamp").value_or(*day);
    // The count rises only for rows that passed the checks above, so it serves for the comma as
    // well as the log: the first accepted row sees 0 and adds none, the second sees 1 and adds
    // one, however many rows were skipped before.
    if (count++) out += ',';
    out += "{\"day\":" + json::quote(*day) + ",\"vascular_age\":" + json::format_f64(age->get<double>()) +
           ",\"timestamp\":" + json::quote(timestamp) + "}";
  }
  out += ']';
  log::info("health", kVascular, "Successfully processed " + std::to_string(count) + " vascular age records");
  return out;
}

}  // namespace halvo::oura
