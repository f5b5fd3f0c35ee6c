#include "main/run_events.h"

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

#include "domains/logging/log.h"
#include "domains/productivity/timehalvo/time_tracking/buzzer/buzzer_system.h"
#include "main/panic.h"
#include "platform/outside/outside.h"
#include "shared/token_manager/token_events.h"
#include "support/time/clock.h"

namespace halvo::app {
namespace {

void end_session_step(Application&) { buzzer::end_session_on_app_close(system_outside()); }
void end_forwardings_step(Application&) { token_manager::end_token_forwardings(); }

// Close-down steps of the subsystems, in order.
constexpr std::array<ExitStep, 2> kExitSteps{{{"end_session_on_app_close", &end_session_step},
                                              {"end_token_forwardings", &end_forwardings_step}}};

std::atomic<ExitAction> exit_action{&exit_process};

void init_log_event_handler(const Console& console) {
  log::set_window_ready();
  console.out("✅ Log Event Handler initialized");
}

void exit_request_thread(Application& app, int code) {
  for (const auto& step : exit_steps())
    if (step.run) step.run(app);
  // Last, once the steps' answers are out: the runtime folder is left as it was found.
  if (app.bridge) app.bridge->close_down();
  exit_action.load()(code);
}

}  // namespace

std::span<const ExitStep> exit_steps() { return kExitSteps; }

void set_exit_action(ExitAction action) { exit_action = action ? action : &exit_process; }

void run_event_handler(Application& app, const RunEvent& event, const Console& console) {
  static std::once_flag once;
  std::call_once(once, [&] { init_log_event_handler(console); });
  if (event.kind == RunEventKind::ExitRequested) {
    try {
      std::thread(exit_request_thread, std::ref(app), event.exit_code).detach();
    } catch (const std::system_error&) {
      exit_action.load()(event.exit_code);  // no thread to spare: end from here
    }
  }
}

}  // namespace halvo::app
