/*
 * Registers the Oura history commands in one room of the dispatcher and turns their results into
 * JSON text. Arguments are read by type before a handler runs, so a malformed date ends the call
 * without reaching the network. The handlers are thin: the work lies in the step streak, token,
 * day store and history functions, and a missing value is answered as the JSON text null.
 */
#include "domains/health/oura/register.h"

#include "domains/health/oura/history/first_day.h"
#include "domains/health/oura/history/histories.h"
#include "domains/health/oura/history/step_streak.h"
#include "domains/health/oura/subsystem.h"
#include "domains/health/oura/sync/day_store.h"
#include "domains/health/oura/sync/oura_api.h"
#include "platform/outside/outside.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"
#include "support/json/json.h"
#include "shared/db/outside.h"
#include "support/result.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::oura {

// Both dates stay plain text, not DayArg, so that vascular_history does its own checks and words
// the errors for an empty or malformed date.
struct VascularHistoryRequest {
  std::string start_date;
  std::string end_date;
};

}  // namespace halvo::oura

HALVO_JSON_RECORD_OF(halvo::oura, VascularHistoryRequest, field("startDate", &C::start_date),
                     field("endDate", &C::end_date));

namespace halvo::oura {
namespace {

// A required date argument given as "%Y-%m-%d" text.
struct DayArg {
  time::Date date;
};

}  // namespace
}  // namespace halvo::oura

// Lets a handler take a DayArg as a parameter. Text that is no string or no date fails here, in
// the reader. It has to stand before the registrations below, which make use of it.
template <>
struct halvo::shell::ArgReader<halvo::oura::DayArg> {
  static Result<halvo::oura::DayArg> read(const json::Value& v) {
    HALVO_ASSIGN_OR_RETURN(auto text, json::from_value<std::string>(v));
    HALVO_ASSIGN_OR_RETURN(auto date, time::parse_date(text));
    return halvo::oura::DayArg{date};
  }
};

namespace halvo::oura {

// The name list after a lambda runs parallel to its parameters, not counting the leading outside:
// App& pairs with "app", the next with "token". Changing the order of one means changing the
// other.
void register_oura_history_commands(shell::Dispatcher& d, const db::Outside& outside) {
  shell::Room room(d, kOuraHistory);
  // Today is worked out inside the handler, at each call, so a process that runs past midnight
  // moves on to the new day.
  room.async("get_step_streak", shell::handle(outside, [](const db::Outside& o, shell::App&) { return get_step_streak(time::today_local(o.time()), o.pool()); }, {"app"}));
  room.async("get_today_freeze_info", shell::handle(outside, [](const db::Outside& o) { return get_today_freeze_info(time::today_local(o.time()), o.pool()); }));
  room.async("set_oura_token", shell::handle([](shell::App&, std::string token) -> Result<std::string> {
    HALVO_TRY(save_oura_token(token));
    return std::string("null");
  }, {"app", "token"}));
  room.async("get_oura_token", shell::handle([](shell::App&) -> Result<std::string> {
    // Two layers: the outer one tells whether the store could be read, the inner one whether a
    // token is there. A failed read is an error, an absent token is null.
    auto token = read_oura_token();
    if (!token) return fail(token.error().context("Store Build Error: "));
    return *token ? json::quote(**token) : std::string("null");
  }, {"app"}));
  room.async("get_latest_oura_data", shell::handle(outside, [](const Outside& o) -> Result<std::string> {
    HALVO_ASSIGN_OR_RETURN(auto day, fetch_latest_oura_entry(o));
    return json::to_text(day);
  }));
  room.async("fetch_oura_daily_entry", shell::handle(outside, [](const Outside& o, std::string url, std::string key, DayArg day) -> Result<std::string> {
    // The date is formatted anew from the parsed value, so the filter reads like
    // "?date=eq.2024-03-05". Should several rows match, the first one is the answer.
    HALVO_ASSIGN_OR_RETURN(auto rows, fetch_oura_rows({url, key, o.http()}, "?date=eq." + time::format_date(day.date), *o.http()));
    if (rows.empty()) return fail("Kein Eintrag für dieses Datum gefunden");
    return json::to_text(rows.front());
  }, {"supabaseUrl", "supabaseKey", "date"}));
  room.async("find_first_available_day", shell::handle(outside, [](const Outside& o, DayArg start, DayArg end, std::string token) -> Result<std::string> {
    auto day = find_first_available_day(o, start.date, end.date, token);
    // Null covers both a range without data and one whose requests failed, since the search does
    // not tell them apart.
    return day ? json::quote(time::format_date(*day)) : std::string("null");
  }, {"startDate", "endDate", "token"}));
  room.async("get_oura_resilience_history", shell::handle(outside, [](const Outside& o, shell::App&, std::string start, std::string end) -> Result<std::string> {
    return resilience_history(o.http(), start, end);
  }, {"app", "startDate", "endDate"}));
  room.async("get_oura_vascular_history", shell::handle(outside, [](const Outside& o, shell::App&, VascularHistoryRequest request) -> Result<std::string> {
    return vascular_history(o.http(), request.start_date, request.end_date);
  }, {"app", "request"}));
}

}  // namespace halvo::oura
