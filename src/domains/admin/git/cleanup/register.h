#pragma once
// Binds the commands of the repository clean-up tool.
#include "platform/shell/dispatcher.h"
#include "platform/outside/outside.h"

namespace halvo::cleanup {

void register_cleanup_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::cleanup
