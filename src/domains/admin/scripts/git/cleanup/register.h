#pragma once
// Binds the commands of the repository clean-up tool.
#include "platform/shell/dispatcher.h"

namespace halvo::cleanup {

void register_cleanup_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::cleanup
