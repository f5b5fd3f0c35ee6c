#pragma once
// Binds every git command of the admin area that lives here: the shared git
// commands, the tools catalogue and the tag commands.
#include "platform/shell/dispatcher.h"

namespace halvo::git {

void register_git_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::git
