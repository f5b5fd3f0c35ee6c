#pragma once
// Binds the Withings commands.
#include "platform/shell/dispatcher.h"

namespace halvo::withings {

void register_withings_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::withings
