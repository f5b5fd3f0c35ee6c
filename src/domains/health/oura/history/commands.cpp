#include "domains/health/oura/register.h"

#include "domains/health/oura/history/first_day.h"
#include "domains/health/oura/history/histories.h"
#include "domains/health/oura/history/step_streak.h"
#include "domains/health/oura/subsystem.h"
#include "domains/health/oura/sync/day_store.h"
#include "domains/health/oura/sync/oura_api.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"
#include "support/json/json.h"
#include "support/result.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::oura {

struct VascularHistoryRequest {
  std::string start_date;
  std::string end_date;
};

}  // namespace halvo::oura

template <>
struct halvo::json::Record<halvo::oura::VascularHistoryRequest> {
  using T = halvo::oura::VascularHistoryRequest;
  static constexpr std::string_view name = "VascularHistoryRequest";
  static constexpr auto fields = std::make_tuple(field("startDate", &T::start_date), field("endDate", &T::end_date));
};

namespace halvo::oura {
namespace {

// A required date argument given as "%Y-%m-%d" text.
Result<time::Date> date_arg(shell::Call& call, std::string_view key) {
  auto text = call.arg<std::string>(key);
  HALVO_TRY(std::move(text));
  auto date = time::parse_date(*text);
  if (!date) return fail(shell::invalid_args_text(call.command(), key, date.error()));
  return date;
}

}  // namespace

void register_oura_history_commands(shell::Dispatcher& d, const time::Clock& clock) {
  shell::Room room(d, kOuraHistory);
  using namespace shell::params;
  const time::Clock* c = &clock;
  room.async("get_step_streak", {app_handle("app")}, [c](shell::Call&) { return get_step_streak(time::today_local(*c)); });
  room.async("get_today_freeze_info", {}, [c](shell::Call&) { return get_today_freeze_info(time::today_local(*c)); });
  room.async("set_oura_token", {app_handle("app"), arg("token")}, [](shell::Call& call) -> Result<std::string> {
    auto token = call.arg<std::string>("token");
    HALVO_TRY(std::move(token));
    HALVO_TRY(save_oura_token(*token));
    return std::string("null");
  });
  room.async("get_oura_token", {app_handle("app")}, [](shell::Call&) -> Result<std::string> {
    auto token = read_oura_token();
    if (!token) return fail("Store Build Error: " + token.error());
    return *token ? json::quote(**token) : std::string("null");
  });
  room.async("get_latest_oura_data", {}, [](shell::Call&) -> Result<std::string> {
    auto day = fetch_latest_oura_entry(*http::default_client());
    HALVO_TRY(std::move(day));
    return json::to_text(*day);
  });
  room.async("fetch_oura_daily_entry", {arg("supabaseUrl"), arg("supabaseKey"), arg("date")}, [](shell::Call& call) -> Result<std::string> {
    auto url = call.arg<std::string>("supabaseUrl");
    HALVO_TRY(std::move(url));
    auto key = call.arg<std::string>("supabaseKey");
    HALVO_TRY(std::move(key));
    auto date = date_arg(call, "date");
    HALVO_TRY(std::move(date));
    auto rows = fetch_oura_rows({*url, *key}, "?date=eq." + time::format_date(*date), *http::default_client());
    HALVO_TRY(std::move(rows));
    if (rows->empty()) return fail("Kein Eintrag für dieses Datum gefunden");
    return json::to_text(rows->front());
  });
  room.async("find_first_available_day", {arg("startDate"), arg("endDate"), arg("token")}, [](shell::Call& call) -> Result<std::string> {
    auto start = date_arg(call, "startDate");
    HALVO_TRY(std::move(start));
    auto end = date_arg(call, "endDate");
    HALVO_TRY(std::move(end));
    auto token = call.arg<std::string>("token");
    HALVO_TRY(std::move(token));
    auto day = find_first_available_day(*http::default_client(), *start, *end, *token);
    return day ? json::quote(time::format_date(*day)) : std::string("null");
  });
  room.async("get_oura_resilience_history", {app_handle("app"), arg("startDate"), arg("endDate")}, [](shell::Call& call) -> Result<std::string> {
    auto start = call.arg<std::string>("startDate");
    HALVO_TRY(std::move(start));
    auto end = call.arg<std::string>("endDate");
    HALVO_TRY(std::move(end));
    return resilience_history(http::default_client(), *start, *end);
  });
  room.async("get_oura_vascular_history", {app_handle("app"), arg("request")}, [](shell::Call& call) -> Result<std::string> {
    auto request = call.arg<VascularHistoryRequest>("request");
    HALVO_TRY(std::move(request));
    return vascular_history(http::default_client(), request->start_date, request->end_date);
  });
}

}  // namespace halvo::oura
