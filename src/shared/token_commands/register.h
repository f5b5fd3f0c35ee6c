#pragma once
// Binds the token commands of the OAuth providers.
#include "platform/shell/dispatcher.h"

namespace halvo::token_commands {

// Binds the sixteen token commands: is_authenticated, is_refreshing,
// get_provider_info, get_token_status, clear_tokens, test_token_manager,
// get_provider_status_overview, wait_for_refresh_completion, get_stored_tokens,
// update_provider_config, get_provider_config, store_tokens,
// start_event_listener, execute_provider_action, fetch_measurements,
// debug_parameter_structure.
void register_token_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::token_commands
