#pragma once
// Binds the token commands of the OAuth providers.

namespace halvo {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::token_commands {

// Binds the token commands: the tokens' state and refresh, the providers'
// settings and actions, and the measurements read with a provider's token; each
// manager is built on the room's HTTP client and settings.
void register_token_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::token_commands
