// Binding of the SwitchBot commands.
#include "domains/smarthome/switchbot/command/switchbot_commands.h"
#include "domains/smarthome/switchbot/command/switchbot_credentials.h"
#include "domains/smarthome/switchbot/register.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"

namespace halvo::switchbot {
namespace {

void bind_setter(shell::Dispatcher& d, std::string_view name, std::string_view arg_key, std::string_view store_key) {
  d.bind(name, [arg_key, store_key](shell::Call& call) -> Result<std::string> {
    auto value = call.arg<std::string>(arg_key);
    if (!value) return fail(std::move(value.error()));
    if (auto set = set_credential(store_key, *value); !set) return fail(std::move(set.error()));
    return shell::answer();
  });
}

void bind_getter(shell::Dispatcher& d, std::string_view name, std::string_view store_key) {
  d.bind(name, [store_key](shell::Call&) -> Result<std::string> {
    auto value = get_credential(store_key);
    if (!value) return fail(std::move(value.error()));
    return *value ? json::quote(**value) : shell::answer();
  });
}

}  // namespace

void register_switchbot_commands(shell::Dispatcher& d) {
  bind_setter(d, "set_switchbot_token", "token", kTokenKey);
  bind_getter(d, "get_switchbot_token", kTokenKey);
  bind_setter(d, "set_switchbot_secret", "secret", kSecretKey);
  bind_getter(d, "get_switchbot_secret", kSecretKey);
  d.bind("fetch_switchbot_devices",
         [](shell::Call&) -> Result<std::string> { return shell::answer_result(fetch_switchbot_devices()); });
  d.bind("fetch_switchbot_device_status", [](shell::Call& call) -> Result<std::string> {
    auto id = call.arg<std::string>("deviceId");
    if (!id) return fail(std::move(id.error()));
    return shell::answer_result(fetch_switchbot_device_status(*id));
  });
}

}  // namespace halvo::switchbot
