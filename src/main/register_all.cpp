#include "main/register_all.h"

#include "platform/shell/dispatcher.h"

namespace halvo::app {

void register_all_commands(shell::Dispatcher& dispatcher) {
  (void)dispatcher;
  // One line per subsystem, e.g. register_logging_commands(dispatcher);
}

}  // namespace halvo::app
