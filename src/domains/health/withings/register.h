#pragma once
// Binds the Withings commands.
#include "platform/shell/dispatcher.h"
#include "platform/outside/outside.h"

namespace halvo::withings {

void register_withings_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::withings
