#pragma once
// The application core: its App (windows, state registry) and the dispatcher
// with every subsystem's handlers bound.
#include <memory>

#include "platform/shell/app.h"
#include "platform/shell/bridge.h"
#include "platform/shell/dispatcher.h"

namespace halvo::db {
struct Outside;
}

namespace halvo::app {

struct Application {
  shell::App app;
  shell::Dispatcher dispatcher{app};
  // The socket bridge of a running instance (none in a process of its own):
  // start-up sets it, the close-down road stops it.
  std::unique_ptr<shell::bridge::Server> bridge;

  // Binds every subsystem's handlers (register_all_commands), the rooms that
  // reach outside the process built with `outside`; by default the real parts
  // and the process's database pool.
  explicit Application(const db::Outside& outside);
  Application();
};

}  // namespace halvo::app
