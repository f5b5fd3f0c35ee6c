#pragma once
// Binds every git command of the admin area that lives here: the shared git
// commands, the tools catalogue and the tag commands. The rows are in
// commands.cpp.
#include "platform/shell/dispatcher.h"

namespace halvo {
struct Outside;
}

namespace halvo::git {

void register_git_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::git
