#include "main/register_all.h"

#include "domains/admin/scripts/git/shared/register.h"
#include "domains/logging/commands.h"
#include "shared/token_commands/token_commands.h"
#include "platform/shell/dispatcher.h"

namespace halvo::app {

void register_all_commands(shell::Dispatcher& dispatcher) {
  // One line per subsystem.
  log::register_logging_commands(dispatcher);
  git::register_git_commands(dispatcher);
  oauth::register_token_commands(dispatcher);
}

}  // namespace halvo::app
