#pragma once
// Binds the SwitchBot commands.

namespace halvo {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::switchbot {

// Binds set/get_switchbot_token, set/get_switchbot_secret and the two fetch commands.
void register_switchbot_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::switchbot
