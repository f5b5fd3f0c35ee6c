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
  if (!text) return fail(std::move(text.error()));
  auto date = time::parse_date(*text);
  if (!date) return fail(shell::invalid_args_text(call.command(), key, date.error()));
  return date;
}

}  // namespace

void register_oura_history_commands(shell::Dispatcher& d, const time::Clock& clock) {
  shell::Room room(d, kOuraHistory);
  using namespace shell::params;
  const time::Clock* c = &clock;
  room.async("get_step_streak", shell::handle([c](shell::App&) { return get_step_streak(time::today_local(*c)); }, {"app"}));
  room.async("get_today_freeze_info", shell::handle([c]() { return get_today_freeze_info(time::today_local(*c)); }));
  room.async("set_oura_token", shell::handle([](shell::App&, std::string token) -> Result<std::string> {
    if (auto saved = save_oura_token(token); !saved) return fail(std::move(saved.error()));
    return std::string("null");
  }, {"app", "token"}));
  room.async("get_oura_token", shell::handle([](shell::App&) -> Result<std::string> {
    auto token = read_oura_token();
    if (!token) return fail("Store Build Error: " + token.error());
    return *token ? json::quote(**token) : std::string("null");
  }, {"app"}));
  room.async("get_latest_oura_data", shell::handle([]() -> Result<std::string> {
    auto day = fetch_latest_oura_entry(*http::default_client());
    if (!day) return fail(std::move(day.error()));
    return json::to_text(*day);
  }));
  room.async("fetch_oura_daily_entry", {arg("supabaseUrl"), arg("supabaseKey"), arg("date")}, [](shell::Call& call) -> Result<std::string> {
    auto url = call.arg<std::string>("supabaseUrl");
    if (!url) return fail(std::move(url.error()));
    auto key = call.arg<std::string>("supabaseKey");
    if (!key) return fail(std::move(key.error()));
    auto date = date_arg(call, "date");
    if (!date) return fail(std::move(date.error()));
    auto rows = fetch_oura_rows({*url, *key}, "?date=eq." + time::format_date(*date), *http::default_client());
    if (!rows) return fail(std::move(rows.error()));
    if (rows->empty()) return fail("Kein Eintrag für dieses Datum gefunden");
    return json::to_text(rows->front());
  });
  room.async("find_first_available_day", {arg("startDate"), arg("endDate"), arg("token")}, [](shell::Call& call) -> Result<std::string> {
    auto start = date_arg(call, "startDate");
    if (!start) return fail(std::move(start.error()));
    auto end = date_arg(call, "endDate");
    if (!end) return fail(std::move(end.error()));
    auto token = call.arg<std::string>("token");
    if (!token) return fail(std::move(token.error()));
    auto day = find_first_available_day(*http::default_client(), *start, *end, *token);
    return day ? json::quote(time::format_date(*day)) : std::string("null");
  });
  room.async("get_oura_resilience_history", shell::handle([](shell::App&, std::string start, std::string end) -> Result<std::string> {
    return resilience_history(http::default_client(), start, end);
  }, {"app", "startDate", "endDate"}));
  room.async("get_oura_vascular_history", shell::handle([](shell::App&, VascularHistoryRequest request) -> Result<std::string> {
    return vascular_history(http::default_client(), request.start_date, request.end_date);
  }, {"app", "request"}));
}

}  // namespace halvo::oura
