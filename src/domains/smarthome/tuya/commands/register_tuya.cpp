// Binding of the tuya_* commands: each reads the state and its arguments in
// declared order and answers the JSON form of its result.
#include "domains/smarthome/tuya/commands/tuya_commands.h"
#include "domains/smarthome/tuya/register.h"
#include "domains/smarthome/tuya/subsystem.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::tuya {
namespace {

// Declares `name` with fn(state, call) as its handler, the state taken from
// the registry first (its first parameter, `state`).
template <class F>
void bind_with_state(shell::Room& room, std::string_view name, std::initializer_list<shell::ParamEntry> params, F fn) {
  // fn is captured by value because the handler runs after this function has returned.
  room.async(name, params, [fn](shell::Call& call) -> Result<std::string> {
    auto state = call.state<TuyaState>("state");
    // A missing state leaves the handler here with its error, before fn reads any argument. The
    // double dereference below goes through the Result first and then through the handle it holds.
    HALVO_TRY(std::move(state));
    return fn(**state, call);
  });
}

}  // namespace

// The names and keys below are what callers send, so renaming one breaks them even though the C++
// side still compiles. Each key read with call.arg must match an entry in the parameter list
// beside it. Functions that can fail are answered through answer_result, plain values through
// answer.
void register_tuya_commands(shell::Dispatcher& d) {
  shell::Room room(d, kSmartHome);
  using namespace shell::params;
  bind_with_state(room, "tuya_init", {state("state"), arg("config")}, [](TuyaState& s, shell::Call& call) -> Result<std::string> {
    auto config = call.arg<TuyaConfig>("config");
    HALVO_TRY(std::move(config));
    return shell::answer_result(tuya_init(s, std::move(*config)));
  });
  // Answers false instead of an error when no client is stored, so it can be asked before
  // tuya_init.
  bind_with_state(room, "tuya_is_connected", {state("state")},
                  [](TuyaState& s, shell::Call&) -> Result<std::string> { return shell::answer(tuya_is_connected(s)); });
  bind_with_state(room, "tuya_get_devices", {state("state")},
                  [](TuyaState& s, shell::Call&) { return shell::answer_result(get_tuya_devices(s)); });
  bind_with_state(room, "tuya_get_overview", {state("state")},
                  [](TuyaState& s, shell::Call&) { return shell::answer_result(tuya_get_overview(s)); });
  bind_with_state(room, "tuya_refresh_online_devices", {state("state")},
                  [](TuyaState& s, shell::Call&) { return shell::answer_result(tuya_refresh_online_devices(s)); });
  bind_with_state(room, "tuya_get_device_properties", {state("state"), arg("deviceId")}, [](TuyaState& s, shell::Call& call) -> Result<std::string> {
    auto id = call.arg<std::string>("deviceId");
    // A missing or unreadable id ends the call here, before the client is looked up.
    HALVO_TRY(std::move(id));
    return shell::answer_result(tuya_get_device_properties(s, *id));
  });
  bind_with_state(room, "tuya_control_device", {state("state"), arg("deviceId"), arg("commands")}, [](TuyaState& s, shell::Call& call) -> Result<std::string> {
    auto id = call.arg<std::string>("deviceId");
    HALVO_TRY(std::move(id));
    // Each command's value passes through read_command_value while it is read, so one nested too
    // deeply fails the whole call before anything is sent to a device.
    auto commands = call.arg<std::vector<TuyaCommand>>("commands");
    HALVO_TRY(std::move(commands));
    return shell::answer_result(send_device_commands(s, *id, *commands));
  });
  bind_with_state(room, "tuya_toggle_device", {state("state"), arg("deviceId"), arg("turnOn")}, [](TuyaState& s, shell::Call& call) -> Result<std::string> {
    auto id = call.arg<std::string>("deviceId");
    HALVO_TRY(std::move(id));
    auto on = call.arg<bool>("turnOn");
    HALVO_TRY(std::move(on));
    // Ends in send_device_commands with a single command, so its errors read the same as those of
    // tuya_control_device.
    return shell::answer_result(tuya_toggle_device(s, *id, *on));
  });
  bind_with_state(room, "tuya_update_auto_refresh_config", {state("state"), arg("config")}, [](TuyaState& s, shell::Call& call) -> Result<std::string> {
    auto config = call.arg<AutoRefreshConfig>("config");
    HALVO_TRY(std::move(config));
    // Answers the record as stored, taken under the same lock as the write, so another caller's
    // update cannot slip in between.
    return shell::answer(tuya_update_auto_refresh_config(s, *config));
  });
  bind_with_state(room, "tuya_get_auto_refresh_config", {state("state")}, [](TuyaState& s, shell::Call&) -> Result<std::string> {
    // The snapshot is a copy, so the JSON is written after the lock has been released.
    return shell::answer(s.auto_refresh_config.snapshot());
  });
  bind_with_state(room, "tuya_get_auto_refresh_status", {state("state")}, [](TuyaState& s, shell::Call&) -> Result<std::string> {
    // Status and settings are read by separate commands under separate locks; a caller that asks
    // for both may see a change made in between.
    return shell::answer(s.auto_refresh_status.snapshot());
  });
  bind_with_state(room, "tuya_start_auto_refresh", {state("state")}, [](TuyaState& s, shell::Call&) -> Result<std::string> {
    tuya_start_auto_refresh(s);
    // The start function returns nothing, so true says only that the call ran. It does not mean
    // that a client is connected.
    return shell::answer(true);
  });
  // Can be repeated without harm: a second stop sets is_active to false again and changes nothing
  // else.
  bind_with_state(room, "tuya_stop_auto_refresh", {state("state")}, [](TuyaState& s, shell::Call&) -> Result<std::string> {
    tuya_stop_auto_refresh(s);
    return shell::answer(true);
  });
  // An interval that is too short is a successful answer with is_valid false and a warning, not an
  // error. For 120 devices and an interval of 3, the minimum is 4 and the recommendation 8. The
  // one failure beyond unreadable arguments or state is a missing client.
  bind_with_state(room, "tuya_get_rate_limit_info", {state("state"), arg("onlineDevices"), arg("currentInterval")}, [](TuyaState& s, shell::Call& call) -> Result<std::string> {
    auto devices = call.arg<std::uint32_t>("onlineDevices");
    HALVO_TRY(std::move(devices));
    auto interval = call.arg<std::uint64_t>("currentInterval");
    HALVO_TRY(std::move(interval));
    return shell::answer_result(tuya_get_rate_limit_info(s, *devices, *interval));
  });
}

}  // namespace halvo::tuya
