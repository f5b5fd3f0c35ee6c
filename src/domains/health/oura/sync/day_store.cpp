/*
 * Reads and writes days in the hosted table over REST and decides whether a fresh day differs from
 * a stored one. A day sync reads the newest row, fills the members it could not fetch with
 * keep_stored_members, compares the two with oura_days_equal and, if they differ, writes with
 * upsert_oura_entry. The member keys tie these steps together: the same names select what is
 * copied from the stored row and what upsert_body leaves out of the request.
 */
#include "domains/health/oura/sync/day_store.h"

#include <algorithm>
#include <utility>

#include "config/connection_store.h"
#include "domains/health/oura/sync/oura_api.h"
#include "platform/outside/outside.h"
#include "support/result.h"
#include "support/text/quoted_start.h"

namespace halvo::oura {
namespace {

// The day's members as (key, JSON text), in declaration order.
std::vector<std::pair<std::string_view, std::string>> columns(const DailyOuraRecord& d) {
  // Each key is both the column written and the name looked up in `left_out`, so it must be
  // spelled as in DayFetches::failed_members; otherwise a member whose fetch failed would still be
  // written over its stored value.
  return {
      {"date", json::write(row_date_value(d.date))},
      {"activity", json::to_text(d.activity)},
      {"cardiovascular_age", json::to_text(d.cardiovascular_age)},
      {"readiness", json::to_text(d.readiness)},
      {"resilience", json::to_text(d.resilience)},
      {"sleep", json::to_text(d.sleep)},
      {"full_sleep", json::to_text(d.full_sleep)},
      {"spo2", json::to_text(d.spo2)},
      {"stress", json::to_text(d.stress)},
      {"tag", json::to_text(d.tag)},
      {"heartrate", json::to_text(d.heartrate)},
      {"rest_mode", json::to_text(d.rest_mode)},
      {"session", json::to_text(d.session)},
      {"sleep_time", json::to_text(d.sleep_time)},
      {"vo2", json::to_text(d.vo2)},
      {"workout", json::to_text(d.workout)},
      {"created_at", json::write(row_instant_value(d.created_at))},
      {"synced_at", json::write(row_instant_value(d.synced_at))},
  };
}

bool named(std::span<const std::string_view> names, std::string_view key) {
  return std::find(names.begin(), names.end(), key) != names.end();
}

}  // namespace

bool oura_days_equal(const DailyOuraRecord& stored, const DailyOuraRecord& fresh) {
  // The copy takes over the fresh stamps, so the whole-record comparison can differ only in the
  // other members. The date takes part, so rows of two different days are unequal even when all
  // else matches.
  DailyOuraRecord a = stored;
  a.created_at = fresh.created_at;
  a.synced_at = fresh.synced_at;
  return a == fresh;
}

Result<std::vector<DailyOuraRecord>> fetch_oura_rows(const rest::RestClient& target, std::string_view query,
                                                     http::Client& client) {
  auto reply = client.send(oura_data_request(target, "GET", query));
  if (!reply) return fail(reply.error().context("HTTP Fehler: "));
  if (!reply->success()) return fail("Supabase Fehler: " + reply->status_text() + " \u2013 " + text::quoted_start(reply->text()));
  auto rows = read_daily_oura_records_text(reply->body);
  if (!rows) return fail(http::decode_error(rows.error()).context("JSON Fehler: "));
  return rows;
}

Result<DailyOuraRecord> fetch_latest_oura_entry(const Outside& outside) {
  HALVO_ASSIGN_OR_RETURN(auto target, rest_client_from_settings(outside, "SUPABASE_URL fehlt", "SUPABASE_KEY fehlt"));
  // Sorted by date descending and cut to one row, so the list holds the newest day or is empty;
  // the empty test has to come before front().
  HALVO_ASSIGN_OR_RETURN(auto rows, fetch_oura_rows(target, "?order=date.desc&limit=1", *outside.http()));
  if (rows.empty()) return fail("Keine Daten gefunden");
  return std::move(rows.front());
}

std::string upsert_body(const DailyOuraRecord& day, std::span<const std::string_view> left_out) {
  std::string body = "{";
  for (auto& [key, text] : columns(day)) {
    if (named(left_out, key)) continue;
    // A size above 1 means a pair already follows the brace. Testing the text instead of a loop
    // index keeps the commas right when the first columns are left out.
    if (body.size() > 1) body += ',';
    body += json::quote(key);
    body += ':';
    body += text;
  }
  body += '}';
  return body;
}

Status upsert_oura_entry(const DailyOuraRecord& day, const Outside& outside,
                         std::span<const std::string_view> left_out) {
  HALVO_ASSIGN_OR_RETURN(auto settings, config::load_supabase_config());
  rest::RestClient target(std::move(settings.url), std::move(settings.key), outside.http());
  // The conflict column is `date`, so the body has to carry it: `left_out` may name fetched
  // members but not the date.
  auto request = oura_data_request(target, "POST", "?on_conflict=date");
  // With merge-duplicates a row of the same date is updated in the columns the body names and
  // keeps the others, which is how left-out members survive. Without it a second save of a day
  // would be refused as a duplicate key.
  request.header("Prefer", "resolution=merge-duplicates,return=representation");
  request.json_body(upsert_body(day, left_out));
  auto reply = outside.http()->send(request);
  if (!reply) return fail(reply.error().context("HTTP Fehler beim Speichern: "));
  if (reply->success()) return {};
  return fail("Fehler beim Speichern: " + reply->status_text() + " \u2013 " + text::quoted_start(reply->text()));
}

void keep_stored_members(DailyOuraRecord& fresh, const DailyOuraRecord& stored,
                         std::span<const std::string_view> members) {
  // The member pointers have different types, hence the generic lambda. A name that matches no key
  // below is ignored, and the date and both stamps cannot be taken over.
  auto take = [&](std::string_view key, auto member) {
    if (named(members, key)) fresh.*member = stored.*member;
  };
  take("activity", &DailyOuraRecord::activity);
  take("cardiovascular_age", &DailyOuraRecord::cardiovascular_age);
  take("readiness", &DailyOuraRecord::readiness);
  take("resilience", &DailyOuraRecord::resilience);
  take("sleep", &DailyOuraRecord::sleep);
  take("full_sleep", &DailyOuraRecord::full_sleep);
  take("spo2", &DailyOuraRecord::spo2);
  take("stress", &DailyOuraRecord::stress);
  take("tag", &DailyOuraRecord::tag);
  take("heartrate", &DailyOuraRecord::heartrate);
  take("rest_mode", &DailyOuraRecord::rest_mode);
  take("session", &DailyOuraRecord::session);
  take("sleep_time", &DailyOuraRecord::sleep_time);
  take("vo2", &DailyOuraRecord::vo2);
  take("workout", &DailyOuraRecord::workout);
}

}  // namespace halvo::oura
