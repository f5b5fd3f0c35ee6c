#pragma once
// The changelog commands and the release settings, statistics and
// notification commands.
#include "platform/shell/dispatcher.h"

namespace halvo::release {

void bind_changelog_commands(shell::Dispatcher& dispatcher);
void bind_release_settings_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::release
