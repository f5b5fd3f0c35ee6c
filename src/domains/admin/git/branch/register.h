#pragma once
// The branch commands: repository status, branch list, branch types,
// create, switch, merge into main, delete, manual commit and the commit-helper
// placeholder.
#include "platform/shell/dispatcher.h"

namespace halvo {
struct Outside;
}

namespace halvo::branch {

void register_branch_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::branch
