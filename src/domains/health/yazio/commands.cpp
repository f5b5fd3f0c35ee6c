// Binding of the Yazio nutrition commands.
#include "domains/health/yazio/commands/nutrition_store.h"
#include "domains/health/yazio/commands/yazio_commands.h"
#include "domains/health/yazio/commands/yazio_credentials.h"
#include "domains/health/yazio/register.h"
#include "domains/health/yazio/subsystem.h"
#include "platform/outside/outside.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"
#include "shared/db/outside.h"

namespace halvo::yazio {
// Binds the Yazio commands to the dispatcher through a room of the kYazio subsystem. The names
// listed after each handler line up with its parameters from the App onwards, so a parameter
// added, removed or moved must change in both places. Handlers that need the network or the
// database also receive outside as their first argument, which has no name in the list.
void register_yazio_commands(shell::Dispatcher& d, const db::Outside& outside) {
  shell::Room room(d, kYazio);
  room.async("store_yazio_credentials", shell::handle([](shell::App&, std::string username, std::string password) -> Result<std::string> {
    return store_yazio_credentials(username, password);
  }, {"appHandle", "username", "password"}));
  room.async("clear_yazio_credentials", shell::handle([](shell::App&) { return clear_yazio_credentials(); }, {"appHandle"}));
  room.async("get_yazio_settings", shell::handle([](shell::App&) { return get_yazio_settings(); }, {"appHandle"}));
  // yazio_options runs inside the handler, not at registration, so each call works with the
  // settings as they stand at that moment.
  room.async("test_yazio_connection", shell::handle(outside, [](const Outside& o, shell::App&) { return test_yazio_connection(yazio_options(o)); }, {"appHandle"}));
  room.async("get_yazio_daily_calories", shell::handle(outside, [](const Outside& o, shell::App&, std::optional<std::string> date) { return get_yazio_daily_calories(date, yazio_options(o)); }, {"appHandle", "date"}));
  room.async("get_yazio_goals", shell::handle(outside, [](const Outside& o, shell::App&, std::optional<std::string> date) { return get_yazio_goals(date, yazio_options(o)); }, {"appHandle", "date"}));
  room.async("get_yazio_consumed_items", shell::handle(outside, [](const Outside& o, shell::App&, std::optional<std::string> date) { return fetch_consumed_items(date, yazio_options(o)); }, {"appHandle", "date"}));
  // Takes db::Outside because it needs the pool; it builds no Yazio options, since it is handed
  // only the date and the database.
  room.async("get_yazio_stored_data", shell::handle(outside, [](const db::Outside& o, shell::App&, std::optional<std::string> date) { return get_yazio_stored_data(date, pool_of(o.pool())); }, {"appHandle", "date"}));
  // The one command here that needs both sides: the Yazio options and the database pool.
  room.async("sync_yazio_nutrition_data", shell::handle(outside, [](const db::Outside& o, shell::App&, YazioSyncRequest request) -> Result<std::string> {
    return sync_nutrition_day(request, yazio_options(o), pool_of(o.pool()));
  }, {"appHandle", "request"}));
}

}  // namespace halvo::yazio
