// Binding of the Yazio nutrition commands.
#include "domains/health/yazio/commands/nutrition_store.h"
#include "domains/health/yazio/commands/yazio_commands.h"
#include "domains/health/yazio/commands/yazio_credentials.h"
#include "domains/health/yazio/register.h"
#include "domains/health/yazio/subsystem.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::yazio {
namespace {

// A command whose only argument is the optional `date` text.
template <class Body>
void bind_dated(shell::Room& room, std::string_view name, Body body) {
  using namespace shell::params;
  room.async(name, {app_handle("appHandle"), opt("date")}, [body](shell::Call& call) -> Result<std::string> {
    auto date = call.opt<std::string>("date");
    HALVO_TRY(std::move(date));
    return body(*date);
  });
}

}  // namespace

void register_yazio_commands(shell::Dispatcher& d) {
  shell::Room room(d, kYazio);
  using namespace shell::params;
  room.async("store_yazio_credentials", {app_handle("appHandle"), arg("username"), arg("password")}, [](shell::Call& call) -> Result<std::string> {
    auto username = call.arg<std::string>("username");
    HALVO_TRY(std::move(username));
    auto password = call.arg<std::string>("password");
    HALVO_TRY(std::move(password));
    return store_yazio_credentials(*username, *password);
  });
  room.async("clear_yazio_credentials", {app_handle("appHandle")}, [](shell::Call&) { return clear_yazio_credentials(); });
  room.async("get_yazio_settings", {app_handle("appHandle")}, [](shell::Call&) { return get_yazio_settings(); });
  room.async("test_yazio_connection", {app_handle("appHandle")}, [](shell::Call&) { return test_yazio_connection(); });
  bind_dated(room, "get_yazio_daily_calories", [](const auto& date) { return get_yazio_daily_calories(date); });
  bind_dated(room, "get_yazio_goals", [](const auto& date) { return get_yazio_goals(date); });
  bind_dated(room, "get_yazio_consumed_items", [](const auto& date) { return fetch_consumed_items(date); });
  bind_dated(room, "get_yazio_stored_data", [](const auto& date) { return get_yazio_stored_data(date); });
  room.async("sync_yazio_nutrition_data", {app_handle("appHandle"), arg("request")}, [](shell::Call& call) -> Result<std::string> {
    auto request = call.arg<YazioSyncRequest>("request");
    HALVO_TRY(std::move(request));
    return sync_nutrition_day(*request);
  });
}

}  // namespace halvo::yazio
