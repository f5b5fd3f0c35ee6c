// Binding of the SwitchBot commands.
#include "domains/smarthome/switchbot/command/switchbot_commands.h"
#include "domains/smarthome/switchbot/command/switchbot_credentials.h"
#include "domains/smarthome/switchbot/register.h"
#include "domains/smarthome/tuya/subsystem.h"
#include "platform/outside/outside.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::switchbot {
namespace {

Result<std::string> set_value(std::string_view store_key, const std::string& value) {
  HALVO_TRY(set_credential(store_key, value));
  return shell::answer();
}

Result<std::string> get_value(std::string_view store_key) {
  HALVO_ASSIGN_OR_RETURN(auto value, get_credential(store_key));
  return value ? json::quote(*value) : shell::answer();
}

// The device requests go to the room's "switchbot" service, through its HTTP client, signed by its clock.
Result<std::string> fetch_devices(const Outside& outside, shell::App&) {
  return shell::answer_result(fetch_switchbot_devices(outside.service("switchbot")));
}

Result<std::string> fetch_device_status(const Outside& outside, shell::App&, std::string id) {
  return shell::answer_result(fetch_switchbot_device_status(id, outside.service("switchbot")));
}

}  // namespace

void register_switchbot_commands(shell::Dispatcher& d, const Outside& outside) {
  shell::Room room(d, tuya::kSmartHome);
  room.async("set_switchbot_token", shell::handle([](shell::App&, std::string token) { return set_value(kTokenKey, token); }, {"app", "token"}));
  room.async("get_switchbot_token", shell::handle([](shell::App&) { return get_value(kTokenKey); }, {"app"}));
  room.async("set_switchbot_secret", shell::handle([](shell::App&, std::string secret) { return set_value(kSecretKey, secret); }, {"app", "secret"}));
  room.async("get_switchbot_secret", shell::handle([](shell::App&) { return get_value(kSecretKey); }, {"app"}));
  room.async("fetch_switchbot_devices", shell::handle(outside, &fetch_devices, {"app"}));
  room.async("fetch_switchbot_device_status", shell::handle(outside, &fetch_device_status, {"app", "deviceId"}));
}

}  // namespace halvo::switchbot
