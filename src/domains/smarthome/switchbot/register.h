#pragma once
// Binds the SwitchBot commands.

namespace halvo {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::switchbot {

// Binds the SwitchBot token and secret settings and the device fetches.
void register_switchbot_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::switchbot
