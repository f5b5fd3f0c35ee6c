#pragma once
// Binds the commands of the release tools: versions and version files, the
// git commands and changed files, the changelog and the release settings.
#include "platform/shell/dispatcher.h"

namespace halvo::release {

void register_release_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::release
