// Binding of the SwitchBot commands.
#include "domains/smarthome/switchbot/command/switchbot_commands.h"
#include "domains/smarthome/switchbot/command/switchbot_credentials.h"
#include "domains/smarthome/switchbot/register.h"
#include "domains/smarthome/tuya/subsystem.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"

namespace halvo::switchbot {
namespace {

// Registers a command that stores one argument under a fixed store key. The handler keeps both
// keys as views, so they must point at text that outlives the registration, as the literals and
// constants passed below do.
void bind_setter(shell::Room& room, std::string_view name, std::string_view arg_key, std::string_view store_key) {
  using namespace shell::params;
  room.async(name, {app_handle("app"), arg(arg_key)}, [arg_key, store_key](shell::Call& call) -> Result<std::string> {
    auto value = call.arg<std::string>(arg_key);
    // An argument that cannot be read ends the call before the store is touched.
    if (!value) return fail(std::move(value.error()));
    if (auto set = set_credential(store_key, *value); !set) return fail(std::move(set.error()));
    return shell::answer();
  });
}

// Registers a command that reads one credential back in clear. As in bind_setter, the captured key
// is a view.
void bind_getter(shell::Room& room, std::string_view name, std::string_view store_key) {
  room.async(name, {shell::params::app_handle("app")}, [store_key](shell::Call&) -> Result<std::string> {
    auto value = get_credential(store_key);
    if (!value) return fail(std::move(value.error()));
    // The outer result has already been checked; the inner optional tells a missing credential,
    // answered empty, from a stored one, answered as a quoted JSON string.
    return *value ? json::quote(**value) : shell::answer();
  });
}

}  // namespace

void register_switchbot_commands(shell::Dispatcher& d) {
  shell::Room room(d, tuya::kSmartHome);
  using namespace shell::params;
  bind_setter(room, "set_switchbot_token", "token", kTokenKey);
  bind_getter(room, "get_switchbot_token", kTokenKey);
  bind_setter(room, "set_switchbot_secret", "secret", kSecretKey);
  bind_getter(room, "get_switchbot_secret", kSecretKey);
  room.async("fetch_switchbot_devices", shell::handle([](shell::App&) -> Result<std::string> { return shell::answer_result(fetch_switchbot_devices()); }, {"app"}));
  // The names in the list follow the handler's parameters in order, so the text sent as deviceId
  // arrives as id.
  room.async("fetch_switchbot_device_status", shell::handle([](shell::App&, std::string id) -> Result<std::string> {
    return shell::answer_result(fetch_switchbot_device_status(id));
  }, {"app", "deviceId"}));
}

}  // namespace halvo::switchbot
