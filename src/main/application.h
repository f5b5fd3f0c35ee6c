#pragma once
// The application core: its App (windows, state registry) and the dispatcher
// with every subsystem's handlers bound.
#include "platform/shell/app.h"
#include "platform/shell/dispatcher.h"

namespace halvo::app {

struct Application {
  shell::App app;
  shell::Dispatcher dispatcher{app};

  // Binds every subsystem's handlers (register_all_commands).
  Application();
};

}  // namespace halvo::app
