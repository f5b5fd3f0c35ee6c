#pragma once
// Binds the commands of the release tools: versions and version files, the
// git commands and changed files, the changelog and the release settings.
// The rows are in commands.cpp.
#include "platform/shell/dispatcher.h"

namespace halvo {
struct Outside;
}

namespace halvo::release {

void register_release_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::release
