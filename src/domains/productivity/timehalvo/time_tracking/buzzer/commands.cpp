// The rows of the buzzer's commands, and the shell's is_tracking_active.
#include "domains/productivity/timehalvo/time_tracking/buzzer/buzzer_system.h"
#include "domains/productivity/timehalvo/time_tracking/buzzer/midi_ports.h"
#include "domains/productivity/timehalvo/time_tracking/buzzer/register.h"
#include "domains/productivity/timehalvo/time_tracking/subsystem.h"
#include "platform/outside/outside.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::buzzer {
namespace {

Result<std::string> answer_null(Status s) {
  HALVO_TRY(s);
  return std::string("null");
}

Result<std::string> start_buzzer_command(const Outside& outside, shell::App& app) {
  HALVO_ASSIGN_OR_RETURN(auto answer, start_buzzer(outside.time(), app));
  return json::quote(answer);
}

}  // namespace

void register_buzzer_commands(shell::Dispatcher& dispatcher, const Outside& outside) {
  shell::Room room(dispatcher, time_tracking::kTimeTracking);
  room.sync("start_buzzer", shell::handle(outside, &start_buzzer_command, {"app"}));
  room.sync("set_buzzer_color", shell::handle([](std::optional<std::string> color) -> Result<std::string> {
    return answer_null(buzzer_driver()->apply_buzzer_color(color));
  }, {"color"}));
  room.sync("reset_buzzer_color", shell::handle([]() { return answer_null(buzzer_driver()->apply_buzzer_color(std::nullopt)); }));
  room.sync("list_midi_ports", shell::handle([]() -> Result<std::string> {
    HALVO_ASSIGN_OR_RETURN(auto names, list_midi_ports());
    return json::write(json::Value(names));
  }));
  room.sync("debug_list_midi_ports", shell::handle([]() { return answer_null(debug_list_midi_ports()); }));
  // Listed with the shell's commands; it answers false whatever the dial or a
  // tracking session is doing, and reads neither the payload nor any state.
  shell::Room shell_room(dispatcher, shell::kAppShell);
  shell_room.sync("is_tracking_active", shell::handle([]() -> Result<std::string> { return std::string("false"); }));
}

}  // namespace halvo::buzzer
