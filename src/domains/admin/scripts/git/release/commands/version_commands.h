#pragma once
// The version commands and the version file commands of the release screen.
#include "platform/shell/dispatcher.h"

namespace halvo::release {

void bind_version_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::release
