#pragma once
// Binds the Tuya commands.

namespace halvo::shell {
class Dispatcher;
}

namespace halvo::tuya {

// Binds the fourteen tuya_* commands.
void register_tuya_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::tuya
