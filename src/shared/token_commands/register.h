#pragma once
// Binds the token commands of the OAuth providers.
#include "platform/shell/dispatcher.h"

namespace halvo::token_commands {

// Binds the token commands: the tokens' state and refresh, the providers'
// settings and actions, and the measurements read with a provider's token.
void register_token_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::token_commands
