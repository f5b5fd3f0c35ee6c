#pragma once
// Run events of the event loop. The first event of any kind makes log
// entries reach the window; an exit request runs the close-down steps on a
// thread of its own, closes the bridge (its socket goes) and ends the process
// with the requested code.
#include <optional>
#include <span>
#include <string_view>

#include "main/application.h"
#include "main/console.h"

namespace halvo::app {

enum class RunEventKind { Ready, WindowEvent, ExitRequested };

struct RunEvent {
  RunEventKind kind = RunEventKind::Ready;
  int exit_code = 0;  // for ExitRequested
};

// A close-down step of a subsystem, run by the exit thread before the
// process ends (in list order).
struct ExitStep {
  std::string_view name;
  void (*run)(Application& app);
};
std::span<const ExitStep> exit_steps();

// What the exit thread does once the close-down steps are done; the default
// ends the process with the code (tests replace it).
using ExitAction = void (*)(int code);
void set_exit_action(ExitAction action);

void run_event_handler(Application& app, const RunEvent& event, const Console& console);

}  // namespace halvo::app
