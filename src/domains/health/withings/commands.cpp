// Binding of the Withings commands.
#include "domains/health/withings/auth_config.h"
#include "domains/health/withings/commands.h"
#include "domains/health/withings/deep_link_helpers.h"
#include "domains/health/withings/oauth_store.h"
#include "domains/health/withings/register.h"
#include "domains/health/withings/requests.h"
#include "domains/health/withings/subsystem.h"
#include "domains/health/withings/sync_date.h"
#include "platform/outside/outside.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "shared/db/outside.h"
#include "shared/db/pg_pool.h"
#include "support/result.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::withings {
namespace {

using Answer = Result<std::string>;

// For commands that yield no value: a failure is passed on as it came, and success becomes the
// argument-less shell::answer().
Answer null_or_error(Status s) {
  HALVO_TRY(s);
  return shell::answer();
}

// Unpacks two layers. A failed Result is passed on as the error, while an empty optional gives the
// same answer as a command without a value. A stored empty string is still quoted, so it stays
// distinct from an absent one.
Answer text_or_null(Result<std::optional<std::string>> r) {
  HALVO_TRY(r);
  return *r ? json::quote(**r) : shell::answer();
}

// A date bound of the list: a text that is no "%Y-%m-%d" date counts as none.
std::optional<time::Date> date_bound(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // The parse error is dropped here: "2024-13-01" ends up as nullopt, just like a missing
  // argument, and the command carries on.
  auto d = time::parse_date(*text, "%Y-%m-%d");
  return d ? std::optional<time::Date>(*d) : std::nullopt;
}

// The measurement commands call this before anything else, so a pool that cannot be had ends them
// before request data is converted or a query is made.
Result<std::shared_ptr<db::Pool>> pool_for_command(const db::PoolCell& cell) {
  auto pool = get_withings_pool(cell);
  if (!pool) return fail(pool.error().context("Failed to create Supabase client: "));
  return pool;
}

// Handlers that need the clock or the process runner are given outside by shell::handle and take
// it as their first parameter; it is not one of the argument names listed after the lambda. The
// names follow the order of the remaining parameters, beginning with the App.
void bind_link_commands(shell::Dispatcher& d, const Outside& outside) {
  shell::Room room(d, kWithings);
  room.async("set_withings_oauth_state", shell::handle([](shell::App&, OAuthStateRequest request) -> Answer {
    return null_or_error(save_withings_oauth_state(request.state));
  }, {"app", "request"}));
  room.async("get_withings_oauth_state", shell::handle([](shell::App&) -> Answer { return text_or_null(load_withings_oauth_state()); }, {"app"}));
  room.async("clear_withings_oauth_state", shell::handle([](shell::App&) -> Answer { return null_or_error(remove_withings_oauth_state()); }, {"app"}));
  room.async("handle_oauth_callback", shell::handle(outside, [](const Outside& o, shell::App&, std::string code, std::string state) -> Answer {
    return null_or_error(accept_oauth_code(code, state, o.time()));
  }, {"app", "code", "state"}));
  room.async("register_oauth_callback", shell::handle([](shell::App&, RegisterOAuthCallbackRequest request) -> Answer {
    return null_or_error(register_oauth_callback(request.scheme, request.handler));
  }, {"app", "request"}));
  room.async("check_deep_link_registry", shell::handle(outside, [](const Outside& o, shell::App&) -> Answer {
    // The answer is the bare JSON literal. The check turns its own failures into false, so this
    // handler has no error to report.
    return check_deep_link_registry(o.runner()) ? "true" : "false";
  }, {"app"}));
  room.async("test_deep_link", shell::handle(outside, [](const Outside& o, shell::App&) -> Answer { return null_or_error(test_deep_link(o.time())); }, {"app"}));
  room.async("shell_open", shell::handle([](shell::App&, ShellOpenRequest request) -> Answer {
    return null_or_error(shell_open(opener::process_opener(), request.url));
  }, {"app", "request"}));
}

void bind_settings_commands(shell::Dispatcher& d) {
  shell::Room room(d, kWithings);
  room.async("set_withings_config", shell::handle([](shell::App&, WithingsAuthConfig config) -> Answer {
    return null_or_error(set_withings_config(config));
  }, {"app", "config"}));
  room.async("get_withings_config", shell::handle([](shell::App&) -> Answer {
    HALVO_ASSIGN_OR_RETURN(auto config, get_withings_config());
    // The front end talks to the token endpoint itself, so the answer holds all five settings, the
    // client secret among them.
    return config ? json::to_text(*config) : shell::answer();
  }, {"app"}));
  room.async("set_withings_last_sync_date", shell::handle([](shell::App&, SyncDateRequest request) -> Answer {
    return null_or_error(set_withings_last_sync_date(request.date));
  }, {"app", "request"}));
  room.async("get_withings_last_sync_date", shell::handle([](shell::App&) -> Answer { return text_or_null(get_withings_last_sync_date()); }, {"app"}));
}

void bind_measurement_commands(shell::Dispatcher& d, const db::PoolCell& cell) {
  shell::Room room(d, kWithings);
  // The handlers run after this function has returned, so they copy a pointer to the cell. The
  // cell has to live for as long as the dispatcher can call them.
  const db::PoolCell* c = &cell;
  room.async("withings_sync_to_supabase", shell::handle([c](shell::App&, WithingsSyncRequest request) -> Answer {
    HALVO_ASSIGN_OR_RETURN(auto pool, pool_for_command(*c));
    std::vector<WithingsMeasurement> list;
    list.reserve(request.measurements.size());
    // Every row is converted before the upload starts. With three rows and a bad date in the
    // second, the command fails there and none of the three is sent.
    for (const auto& r : request.measurements) {
      HALVO_ASSIGN_OR_RETURN(auto m, to_measurement(r));
      list.push_back(std::move(m));
    }
    // An upload problem recorded in the summary is not a command error: the answer is still a
    // summary, with its texts under errors and success set to false.
    return json::write(sync_answer(upsert_withings_measurements(*pool, list)));
  }, {"app", "request"}));
  room.async("get_withings_measurements", shell::handle([c](shell::App&, std::optional<std::string> start, std::optional<std::string> end, std::optional<std::int64_t> limit) -> Answer {
    HALVO_ASSIGN_OR_RETURN(auto pool, pool_for_command(*c));
    auto list = fetch_withings_measurements(*pool, date_bound(start), date_bound(end), limit);
    if (!list) return fail(list.error().context("Failed to get measurements: "));
    return json::to_text(*list);
  }, {"app", "startDate", "endDate", "limit"}));
  room.async("get_withings_measurement_count", shell::handle([c](shell::App&) -> Answer {
    HALVO_ASSIGN_OR_RETURN(auto pool, pool_for_command(*c));
    auto n = count_withings_measurements(*pool);
    if (!n) return fail(n.error().context("Failed to get measurement count: "));
    // A decimal integer is already valid JSON, so it needs no quoting.
    return std::to_string(*n);
  }, {"app"}));
  room.async("get_withings_last_measurement_date", shell::handle([c](shell::App&) -> Answer {
    HALVO_ASSIGN_OR_RETURN(auto pool, pool_for_command(*c));
    auto date = fetch_last_measurement_date(*pool);
    if (!date) return fail(date.error().context("Failed to get latest measurement date: "));
    // The outer layer held a possible query error, handled above; the inner optional is empty when
    // there is no date to report, which is answered without a value.
    return *date ? json::quote(time::format_date(**date)) : shell::answer();
  }, {"app"}));
  room.async("get_withings_statistics", shell::handle([c](shell::App&, std::int64_t days) -> Answer {
    HALVO_ASSIGN_OR_RETURN(auto pool, pool_for_command(*c));
    auto stats = fetch_withings_statistics(*pool, days);
    if (!stats) return fail(stats.error().context("Failed to get statistics: "));
    return json::to_text(*stats);
  }, {"app", "days"}));
}

}  // namespace

// Keys are assigned in alphabetical order, from errors to updated_measurements; put a new key in
// its place in that order.
json::OrderedValue sync_answer(const WithingsSyncSummary& s) {
  json::OrderedValue out;
  out["errors"] = s.errors;
  out["last_sync_date"] = s.last_written ? json::OrderedValue(time::format_date(*s.last_written)) : nullptr;
  out["new_measurements"] = s.inserted;
  // Depends on the errors alone: two inserted rows and one error give false, while a summary with
  // no rows and no errors gives true.
  out["success"] = s.errors.empty();
  out["total_measurements"] = s.total;
  out["updated_measurements"] = s.updated;
  return out;
}

// The link commands get the whole outside because they use its clock and runner, the measurement
// commands only its pool cell, and the settings commands neither.
void register_withings_commands(shell::Dispatcher& d, const db::Outside& outside) {
  bind_link_commands(d, outside);
  bind_settings_commands(d);
  bind_measurement_commands(d, outside.pool());
}

}  // namespace halvo::withings
