#include "domains/productivity/timehalvo/time_tracking/buzzer/buzzer_system.h"

#include <future>

#include "domains/productivity/timehalvo/time_tracking/buzzer_leds.h"
#include "domains/productivity/timehalvo/time_tracking/tracking_sessions.h"
#include "platform/shell/events.h"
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
    shell::spawn_blocking([] { (void)buzzer_driver()->apply_buzzer_color(std::nullopt); });
    return {};
  }
};

}  // namespace

Result<std::string> start_buzzer(const time::Clock& clock, shell::App& app) {
  auto registration = app.states().get<VessaBuzzerState>();
  if (!registration) return fail(std::string("VessaBuzzerState not managed"));
  {
    sync::Lock lock(registration->mutex);
    if (registration->initialized) return std::string("already initialized");
    registration->initialized = true;
  }
  if (!app.states().get<BuzzerState>()) return fail(std::string("BuzzerState not managed"));
  auto driver = buzzer_driver();
  if (driver->running()) return std::string("Buzzer läuft bereits");
  driver->set_event_sender(BuzzerEventChannel::create());
  shell::spawn_blocking([driver] { driver->start_buzzer_listener_simple(); });
  json::OrderedValue status;
  status["message"] = "Buzzer system ready";
  status["status"] = "initialized";
  status["timestamp"] = time::to_rfc3339(clock.now());
  shell::emit("buzzer-status", status.dump());
  return std::string("initialized");
}

void register_buzzer_states(shell::App& app, const time::Clock& clock) {
  app.manage(std::make_shared<VessaBuzzerState>());
  auto input = std::make_shared<BuzzerState>();
  {
    sync::Lock lock(input->mutex);
    input->state.last_heartbeat = input->state.last_rotation_at = clock.monotonic();
  }
  app.manage(std::move(input));
  time_tracking::set_buzzer_leds(std::make_shared<DialLeds>());
}

void end_session_on_app_close(const Outside& outside) {
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  // On the shared workers, which outlast the process's end: one that is
  // still writing when the limit has passed ends with the process, so it
  // takes the end time with it rather than the clock.
  auto started = shell::spawn([done, outside, end = time::to_rfc3339(outside.time().now())] {
    (void)time_tracking::write_session_end(outside, std::nullopt, end, std::string("Session ended by app closure"));
    done->set_value();
  });
  if (!started) return;  // no worker to spare: the session stays open
  (void)finished.wait_for(kCloseDownLimit);
}

}  // namespace halvo::buzzer
