// Binding of the Yazio nutrition commands.
#include "domains/health/yazio/commands/nutrition_store.h"
#include "domains/health/yazio/commands/yazio_commands.h"
#include "domains/health/yazio/commands/yazio_credentials.h"
#include "domains/health/yazio/register.h"
#include "domains/health/yazio/subsystem.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"

namespace halvo::yazio {
namespace {

// A command whose only argument is the optional `date` text.
template <class Body>
void bind_dated(shell::Room& room, std::string_view name, Body body) {
  using namespace shell::params;
  room.async(name, {app_handle("appHandle"), opt("date")}, [body](shell::Call& call) -> Result<std::string> {
    auto date = call.opt<std::string>("date");
    if (!date) return fail(std::move(date.error()));
    return body(*date);
  });
}

}  // namespace

void register_yazio_commands(shell::Dispatcher& d) {
  shell::Room room(d, kYazio);
  using namespace shell::params;
  room.async("store_yazio_credentials", shell::handle([](shell::App&, std::string username, std::string password) -> Result<std::string> {
    return store_yazio_credentials(username, password);
  }, {"appHandle", "username", "password"}));
  room.async("clear_yazio_credentials", shell::handle([](shell::App&) { return clear_yazio_credentials(); }, {"appHandle"}));
  room.async("get_yazio_settings", shell::handle([](shell::App&) { return get_yazio_settings(); }, {"appHandle"}));
  room.async("test_yazio_connection", shell::handle([](shell::App&) { return test_yazio_connection(); }, {"appHandle"}));
  bind_dated(room, "get_yazio_daily_calories", [](const auto& date) { return get_yazio_daily_calories(date); });
  bind_dated(room, "get_yazio_goals", [](const auto& date) { return get_yazio_goals(date); });
  bind_dated(room, "get_yazio_consumed_items", [](const auto& date) { return fetch_consumed_items(date); });
  bind_dated(room, "get_yazio_stored_data", [](const auto& date) { return get_yazio_stored_data(date); });
  room.async("sync_yazio_nutrition_data", shell::handle([](shell::App&, YazioSyncRequest request) -> Result<std::string> {
    return sync_nutrition_day(request);
  }, {"appHandle", "request"}));
}

}  // namespace halvo::yazio
