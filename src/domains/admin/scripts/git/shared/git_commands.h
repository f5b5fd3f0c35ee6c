#pragma once
// The shared git commands of the admin screens (the "shared_git_" set and
// their "git_" twins) and the git tools catalogue.
#include "platform/shell/dispatcher.h"

namespace halvo::git {

void bind_shared_git_commands(shell::Dispatcher& dispatcher);

// The catalogue answer of git_get_tools_info (a MessageResponse).
std::string tools_info_json();

}  // namespace halvo::git
