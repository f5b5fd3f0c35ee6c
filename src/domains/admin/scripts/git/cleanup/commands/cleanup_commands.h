#pragma once
// The clean-up tool's commands on the repository: configuration, analysis,
// validation, the steps, the simulation, .gitignore and the system probe.
#include "platform/shell/dispatcher.h"

namespace halvo::cleanup {

void bind_cleanup_repository_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::cleanup
