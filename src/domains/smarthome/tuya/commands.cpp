// Binding of the tuya_* commands: each reads the state and its arguments in
// declared order and answers the JSON form of its result.
#include "domains/smarthome/tuya/commands/tuya_commands.h"
#include "domains/smarthome/tuya/register.h"
#include "domains/smarthome/tuya/subsystem.h"
#include "platform/outside/outside.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"

namespace halvo::tuya {
namespace {

// The client is made on the room's "tuya" service, HTTP client and clock.
Result<std::string> connect(const Outside& outside, shell::Managed<TuyaState> s, TuyaConfig config) {
  return shell::answer_result(tuya_init(*s, std::move(config), outside.service("tuya")));
}

Result<std::string> refresh_online_devices(const Outside& outside, shell::Managed<TuyaState> s) {
  return shell::answer_result(tuya_refresh_online_devices(*s, outside.time()));
}

Result<std::string> start_auto_refresh(const Outside& outside, shell::Managed<TuyaState> s) {
  tuya_start_auto_refresh(*s, outside.time());
  return shell::answer(true);
}

}  // namespace

void register_tuya_commands(shell::Dispatcher& d, const Outside& outside) {
  shell::Room room(d, kSmartHome);
  room.async("tuya_init", shell::handle(outside, &connect, {"state", "config"}));
  room.async("tuya_is_connected", shell::handle([](shell::Managed<TuyaState> s) -> Result<std::string> { return shell::answer(tuya_is_connected(*s)); }, {"state"}));
  room.async("tuya_get_devices", shell::handle([](shell::Managed<TuyaState> s) -> Result<std::string> { return shell::answer_result(get_tuya_devices(*s)); }, {"state"}));
  room.async("tuya_get_overview", shell::handle([](shell::Managed<TuyaState> s) -> Result<std::string> { return shell::answer_result(tuya_get_overview(*s)); }, {"state"}));
  room.async("tuya_refresh_online_devices", shell::handle(outside, &refresh_online_devices, {"state"}));
  room.async("tuya_get_device_properties", shell::handle([](shell::Managed<TuyaState> s, std::string id) -> Result<std::string> {
    return shell::answer_result(tuya_get_device_properties(*s, id));
  }, {"state", "deviceId"}));
  room.async("tuya_control_device", shell::handle([](shell::Managed<TuyaState> s, std::string id, std::vector<TuyaCommand> commands) -> Result<std::string> {
    return shell::answer_result(send_device_commands(*s, id, commands));
  }, {"state", "deviceId", "commands"}));
  room.async("tuya_toggle_device", shell::handle([](shell::Managed<TuyaState> s, std::string id, bool on) -> Result<std::string> {
    return shell::answer_result(tuya_toggle_device(*s, id, on));
  }, {"state", "deviceId", "turnOn"}));
  room.async("tuya_update_auto_refresh_config", shell::handle([](shell::Managed<TuyaState> s, AutoRefreshConfig config) -> Result<std::string> {
    return shell::answer(tuya_update_auto_refresh_config(*s, config));
  }, {"state", "config"}));
  room.async("tuya_get_auto_refresh_config", shell::handle([](shell::Managed<TuyaState> s) -> Result<std::string> {
    return shell::answer(s->auto_refresh_config.snapshot());
  }, {"state"}));
  room.async("tuya_get_auto_refresh_status", shell::handle([](shell::Managed<TuyaState> s) -> Result<std::string> {
    return shell::answer(s->auto_refresh_status.snapshot());
  }, {"state"}));
  room.async("tuya_start_auto_refresh", shell::handle(outside, &start_auto_refresh, {"state"}));
  room.async("tuya_stop_auto_refresh", shell::handle([](shell::Managed<TuyaState> s) -> Result<std::string> {
    tuya_stop_auto_refresh(*s);
    return shell::answer(true);
  }, {"state"}));
  room.async("tuya_get_rate_limit_info", shell::handle([](shell::Managed<TuyaState> s, std::uint32_t devices, std::uint64_t interval) -> Result<std::string> {
    return shell::answer_result(tuya_get_rate_limit_info(*s, devices, interval));
  }, {"state", "onlineDevices", "currentInterval"}));
}

}  // namespace halvo::tuya
