#pragma once
#include "platform/outside/outside.h"
// Binds the Tuya commands.

namespace halvo::shell {
class Dispatcher;
}

namespace halvo::tuya {

// Binds the fourteen tuya_* commands.
void register_tuya_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::tuya
