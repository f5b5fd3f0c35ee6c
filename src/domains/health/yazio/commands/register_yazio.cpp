// Binding of the Yazio nutrition commands.
#include "domains/health/yazio/commands/nutrition_store.h"
#include "domains/health/yazio/commands/yazio_commands.h"
#include "domains/health/yazio/commands/yazio_credentials.h"
#include "domains/health/yazio/register.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"

namespace halvo::yazio {
namespace {

// A command whose only argument is the optional `date` text.
template <class Body>
void bind_dated(shell::Dispatcher& d, std::string_view name, Body body) {
  d.bind(name, [body](shell::Call& call) -> Result<std::string> {
    auto date = call.opt<std::string>("date");
    if (!date) return fail(std::move(date.error()));
    return body(*date);
  });
}

}  // namespace

void register_yazio_commands(shell::Dispatcher& d) {
  d.bind("store_yazio_credentials", [](shell::Call& call) -> Result<std::string> {
    auto username = call.arg<std::string>("username");
    if (!username) return fail(std::move(username.error()));
    auto password = call.arg<std::string>("password");
    if (!password) return fail(std::move(password.error()));
    return store_yazio_credentials(*username, *password);
  });
  d.bind("clear_yazio_credentials", [](shell::Call&) { return clear_yazio_credentials(); });
  d.bind("get_yazio_settings", [](shell::Call&) { return get_yazio_settings(); });
  d.bind("test_yazio_connection", [](shell::Call&) { return test_yazio_connection(); });
  bind_dated(d, "get_yazio_daily_calories", [](const auto& date) { return get_yazio_daily_calories(date); });
  bind_dated(d, "get_yazio_goals", [](const auto& date) { return get_yazio_goals(date); });
  bind_dated(d, "get_yazio_consumed_items", [](const auto& date) { return fetch_consumed_items(date); });
  bind_dated(d, "get_yazio_stored_data", [](const auto& date) { return get_yazio_stored_data(date); });
  d.bind("sync_yazio_nutrition_data", [](shell::Call& call) -> Result<std::string> {
    auto request = call.arg<YazioSyncRequest>("request");
    if (!request) return fail(std::move(request.error()));
    return sync_nutrition_day(*request);
  });
}

}  // namespace halvo::yazio
