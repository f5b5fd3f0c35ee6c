// Finding and opening the dial's ports, the LED reset, the heartbeat
// watchdog and the driver's shut-down.
#include <system_error>
#include <thread>

#include "domains/logging/log.h"
#include "domains/productivity/timehalvo/time_tracking/buzzer/buzzer_driver.h"
#include "support/sync/mutex.h"
#include "support/text/text.h"

namespace halvo::buzzer {
namespace {

// Lines logged by send_led_reset carry this origin too, since the function name in it is fixed.
void log_line(bool debug, std::string message) {
  const log::Origin origin{"timehalvo", "buzzer", "start_buzzer_listener_simple"};
  if (debug)
    log::debug("productivity", origin, std::move(message));
  else
    log::info("productivity", origin, std::move(message));
}

// Compares in lower case, so "timeBuzzer 1" matches. "Time_Buzzer" matches only with
// also_underscore, which the input search sets and the output search does not. A port without a
// readable name is no match.
bool names_dial(const midi::Port& port, bool also_underscore) {
  if (!port.name) return false;
  const std::string lower = text::to_lower(*port.name);
  return lower.find("timebuzzer") != std::string::npos ||
         (also_underscore && lower.find("time_buzzer") != std::string::npos);
}

}  // namespace

void BuzzerDriver::store_output(Output output) {
  sync::Lock lock(output_mutex_);
  output_ = std::move(output);  // the connection there before is closed here
}

// The nine messages that switch every LED component off, back to back.
void BuzzerDriver::send_led_reset() {
  // Held for the whole run of messages, so store_output and shut_down cannot replace the
  // connection halfway through.
  sync::Lock lock(output_mutex_);
  if (!output_.connection) return;
  for (std::uint8_t controller = 70; controller <= 78; ++controller) {
    const std::uint8_t message[3] = {0xBB, controller, 0};
    (void)output_.connection->send(message);
  }
  log_line(true, "Initial reset sent to all LEDs");
}

void BuzzerDriver::start_buzzer_listener_simple() {
  // Held until return, so two starts cannot open ports side by side, and shut_down waits here for
  // a start in progress.
  sync::Lock start(start_mutex_);
  if (running_.load()) return;
  // Assigning a new thread to watchdog_ while the old one is still joinable would end the process
  // through std::terminate.
  join_watchdog();  // the flag is clear: an earlier watchdog ends at its next check
  running_.store(true);

  auto outputs = parts_.midi->output_ports();
  // A failed port listing is treated as an empty one. The empty vector has a name because out_list
  // is a reference and must stay valid for the whole function.
  const std::vector<midi::Port> no_ports;
  const auto& out_list = outputs ? *outputs : no_ports;
  log_line(true, fmt::format("Available MIDI ports: {}", out_list.size()));
  const midi::Port* found = nullptr;
  for (const auto& port : out_list) {
    if (!port.name) continue;
    log_line(true, fmt::format("Checking port {}: {}", port.index, *port.name));
    if (names_dial(port, false)) {
      log_line(false, fmt::format("Found timeBuzzer port at index {}", port.index));
      found = &port;
      break;
    }
  }
  if (found) {
    log_line(false, fmt::format("Connecting to timeBuzzer port at index {}", found->index));
    auto connection = parts_.midi->open_output(*found, "tb-out");
    if (!connection) {
      log::error("productivity", {"timehalvo", "buzzer", "start_buzzer_listener_simple"},
                 "MIDI connection to timeBuzzer failed");
    } else {
      log_line(false, "MIDI connection successful to timeBuzzer");
      // Stored before the reset, because send_led_reset sends through output_ and returns at once
      // when no connection is there. The flag is true for a port found by name; the fallback below
      // stores false and sends no reset.
      store_output({std::move(*connection), true});
      log_line(true, "Sending initial reset (RGB 0,0,0)...");
      send_led_reset();
    }
  } else {
    log_line(true, "No timeBuzzer port found, falling back to first port");
    if (!out_list.empty()) {
      if (auto connection = parts_.midi->open_output(out_list.front(), "tb-out")) {
        log_line(false, "Connected to first available port");
        store_output({std::move(*connection), false});
      }
    }
  }

  auto inputs = parts_.midi->input_ports();
  // Without an input the start ends here with no watchdog. The flag is cleared so that a later
  // call can try again; an output opened above stays in output_ until it is replaced or shut down.
  if (!inputs || inputs->empty()) {
    running_ = false;
    return;
  }
  // The first input serves when no name matches.
  const midi::Port* selected = &inputs->front();
  for (const auto& port : *inputs)
    if (names_dial(port, true)) {
      selected = &port;
      break;
    }
  // The driver owns the input connection, so a shared pointer in the callback would form a cycle
  // and keep the driver alive. A message that arrives once the driver is gone is dropped.
  std::weak_ptr<BuzzerDriver> self = weak_from_this();
  auto connection = parts_.midi->open_input(*selected, [self](double, std::span<const std::uint8_t> message) {
    if (auto driver = self.lock()) driver->handle_buzzer_midi_message(message);
  });
  if (connection) {
    sync::Lock lock(input_mutex_);
    input_ = std::move(*connection);
  } else {
    // The watchdog is still created below, but it finds the flag clear after its first sleep and
    // returns.
    running_ = false;
  }
  try {
    // Joined by the driver before it goes, so the thread may use it as it is.
    watchdog_ = std::thread([this] { watch_buzzer_heartbeat(); });
  } catch (const std::system_error&) {
    // No thread to spare: the connections stay, nobody watches the heartbeat.
  }
}

void BuzzerDriver::join_watchdog() {
  // Joining a thread that was never started or is already joined would throw, hence the check.
  if (watchdog_.joinable()) watchdog_.join();
}

void BuzzerDriver::watch_buzzer_heartbeat() {
  while (true) {
    parts_.watchdog_sleep(kWatchdogPeriod);
    if (!running_.load()) return;
    bool silent = false;
    {
      sync::Lock lock(state_mutex_);
      if (!state_.proximity_active) continue;
      const float since = std::chrono::duration<float>(now() - state_.last_heartbeat).count();
      if (since > static_cast<float>(kHeartbeatSilenceSeconds)) {
        // Cleared under the same lock as the check, so one silence yields one "proximity_off";
        // later rounds skip until proximity is active again.
        state_.proximity_active = false;
        silent = true;
      }
    }
    // Sent after state_mutex_ is released, so the event is not sent under that lock.
    if (silent) send_buzzer_event("proximity_off");
  }
}

void BuzzerDriver::shut_down() {
  running_ = false;
  // After a start that runs now: its connections and its watchdog are in place.
  sync::Lock start(start_mutex_);
  // The connections move into locals, which are destroyed on return: after the watchdog is joined,
  // the input before the output, and with neither connection mutex held.
  Output closing;
  {
    sync::Lock lock(output_mutex_);
    closing = std::move(output_);
    output_ = {};
  }
  std::unique_ptr<midi::MidiInput> input;
  {
    sync::Lock lock(input_mutex_);
    input = std::move(input_);
  }
  join_watchdog();
}

BuzzerDriver::~BuzzerDriver() { shut_down(); }

}  // namespace halvo::buzzer
