#pragma once
// Binds the Tuya commands.

namespace halvo {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::tuya {

// Binds the fourteen tuya_* commands.
void register_tuya_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::tuya
