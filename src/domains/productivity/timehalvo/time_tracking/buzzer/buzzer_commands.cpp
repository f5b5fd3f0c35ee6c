/*
 * Connects the dial with the front end and with the life of the app. The commands work on the one
 * process-wide driver, while the managed states record whether this app has already started it.
 * The states must be registered before start_buzzer runs, since it fails when it cannot find them.
 * Registering them also installs the LED hook for the tracking sessions, and closing the app makes
 * a time-limited attempt to end an open session.
 */
#include "domains/productivity/timehalvo/time_tracking/buzzer/buzzer_commands.h"

#include <future>

#include "domains/logging/log.h"
#include "domains/productivity/timehalvo/time_tracking/buzzer/register.h"
#include "domains/productivity/timehalvo/time_tracking/buzzer_leds.h"
#include "domains/productivity/timehalvo/time_tracking/command.h"
#include "domains/productivity/timehalvo/time_tracking/subsystem.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/events.h"
#include "platform/shell/room.h"
#include "platform/shell/runtime.h"
#include "support/json/json.h"
#include "support/result.h"
#include "support/sync/mutex.h"
#include "support/time/format.h"

namespace halvo::buzzer {
namespace {

// The session commands switch the LEDs off from a shared worker; the colour
// operation sleeps between messages, so it runs on the blocking workers and
// the caller does not wait for it.
class DialLeds final : public time_tracking::BuzzerLeds {
 public:
  Status switch_off() override {
    // The success returned below does not cover the colour change: its result is dropped, so a
    // session command does not fail for want of a dial.
    shell::spawn_blocking([] { (void)buzzer_driver()->apply_buzzer_color(std::nullopt); });
    return {};
  }
};

void log_port_line(std::string message) {
  log::info("productivity", {"timehalvo", "buzzer", "debug_list_midi_ports"}, std::move(message));
}

// A Status has no value to send, so success becomes the JSON text null and a failure is returned
// as the error.
Result<std::string> answer_null(Status s) {
  HALVO_TRY(std::move(s));
  return std::string("null");
}

}  // namespace

Result<std::string> start_buzzer(shell::App& app) {
  auto registration = app.states().get<VessaBuzzerState>();
  if (!registration) return fail(std::string("VessaBuzzerState not managed"));
  {
    // Test and set happen under one lock, so of two simultaneous calls only one goes on to start
    // the driver.
    sync::Lock lock(registration->mutex);
    if (registration->initialized) return std::string("already initialized");
    registration->initialized = true;
  }
  if (!app.states().get<BuzzerState>()) return fail(std::string("BuzzerState not managed"));
  auto driver = buzzer_driver();
  // The flag above belongs to the app's state but the driver to the process, so the driver can be
  // running even when this state was not yet initialized.
  if (driver->running()) return std::string("Buzzer läuft bereits");
  // Set before the listener starts, because the driver drops events while it has no channel.
  driver->set_event_sender(BuzzerEventChannel::create());
  // The captured shared pointer keeps the driver alive until the start has finished, even if the
  // process-wide one is replaced meanwhile.
  shell::spawn_blocking([driver] { driver->start_buzzer_listener_simple(); });
  json::OrderedValue status;
  status["message"] = "Buzzer system ready";
  status["status"] = "initialized";
  status["timestamp"] = time::to_rfc3339(time::system_clock().now());
  // Sent without waiting for the start queued above, so this status does not show that a dial was
  // found.
  shell::emit("buzzer-status", status.dump());
  return std::string("initialized");
}

Result<std::vector<std::string>> list_midi_ports() {
  auto inputs = midi::midi_facility()->input_ports();
  HALVO_TRY(std::move(inputs));
  std::vector<std::string> names;
  // A port without a name still gets an entry, so the list has one name per port.
  for (const auto& port : *inputs) names.push_back(port.name ? *port.name : "<unknown>");
  return names;
}

Status debug_list_midi_ports() {
  auto facility = midi::midi_facility();
  log_port_line("--- MIDI OUTPUT PORTS ---");
  auto outputs = facility->output_ports();
  // A failure here returns at once: the inputs are not listed and the closing line is not logged.
  HALVO_TRY(std::move(outputs));
  for (const auto& port : *outputs)
    log_port_line(fmt::format("OUT Port {}: {}", port.index, port.name ? *port.name : std::string()));
  log_port_line("--- MIDI INPUT PORTS ---");
  auto inputs = facility->input_ports();
  HALVO_TRY(std::move(inputs));
  for (const auto& port : *inputs)
    log_port_line(fmt::format("IN  Port {}: {}", port.index, port.name ? *port.name : std::string()));
  log_port_line("--- END OF PORT LIST ---");
  return {};
}

void register_buzzer_commands(shell::Dispatcher& dispatcher) {
  shell::Room room(dispatcher, time_tracking::kTimeTracking);
  room.sync("start_buzzer", shell::handle([](shell::App& app) -> Result<std::string> {
    auto answer = start_buzzer(app);
    HALVO_TRY(std::move(answer));
    return json::quote(*answer);
  }, {"app"}));
  room.sync("set_buzzer_color", shell::handle([](std::optional<std::string> color) -> Result<std::string> {
    // Runs within the command: a new colour takes nine messages with a 30 ms pause after each,
    // about 270 ms in all. An unchanged colour sends nothing.
    return answer_null(buzzer_driver()->apply_buzzer_color(color));
  }, {"color"}));
  room.sync("reset_buzzer_color", shell::handle([]() { return answer_null(buzzer_driver()->apply_buzzer_color(std::nullopt)); }));
  room.sync("list_midi_ports", shell::handle([]() -> Result<std::string> {
    auto names = list_midi_ports();
    HALVO_TRY(std::move(names));
    return json::write(json::Value(*names));
  }));
  room.sync("debug_list_midi_ports", shell::handle([]() { return answer_null(debug_list_midi_ports()); }));
  // Listed with the shell's commands; it answers false whatever the dial or a
  // tracking session is doing, and reads neither the payload nor any state.
  shell::Room shell_room(dispatcher, shell::kAppShell);
  shell_room.sync("is_tracking_active", shell::handle([]() -> Result<std::string> { return std::string("false"); }));
}

void register_buzzer_states(shell::App& app) {
  app.manage(std::make_shared<VessaBuzzerState>());
  auto input = std::make_shared<BuzzerState>();
  {
    sync::Lock lock(input->mutex);
    // Stamped before the state is handed to the app, so nobody finds the clock's zero point there.
    input->state.last_heartbeat = input->state.last_rotation_at = time::system_clock().monotonic();
  }
  app.manage(std::move(input));
  time_tracking::set_buzzer_leds(std::make_shared<DialLeds>());
}

void end_session_on_app_close() {
  // Shared with the worker, which may still set the promise after this function has stopped
  // waiting and returned.
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  // On the shared workers, which outlast the process's end: one that is
  // still writing when the limit has passed ends with the process.
  auto started = shell::spawn([done] {
    (void)time_tracking::write_session_end(std::nullopt, time::to_rfc3339(time::system_clock().now()),
                                      std::string("Session ended by app closure"));
    // Reached whether or not the write succeeded, since its result is dropped: the wait ends with
    // the attempt.
    done->set_value();
  });
  if (!started) return;  // no worker to spare: the session stays open
  (void)finished.wait_for(kCloseDownLimit);
}

}  // namespace halvo::buzzer
