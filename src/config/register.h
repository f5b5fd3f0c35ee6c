#pragma once
// Binds the commands of the configuration: the connection settings, the
// birthdate and the planning configuration.
#include "shared/db/pg_pool.h"

namespace halvo::shell {
class Dispatcher;
}

namespace halvo::config {

// Binds get_supabase_config_cmd, set_supabase_config, get_database_url_cmd,
// set_database_url and debug_store_status.
void register_connection_store_commands(shell::Dispatcher& dispatcher);

// Binds save_birthdate and get_birthdate.
void register_birthdate_commands(shell::Dispatcher& dispatcher);

// Binds add_workspace_cmd, add_aspect_cmd, get_workspace_names_cmd,
// load_workspace_config, get_json_config_cmd, save_workspace_config,
// save_json_config_cmd, debug_settings_table, debug_workspaces_table,
// debug_database_content and debug_workspace_loading, all on the pool of `cell`.
void register_planning_commands(shell::Dispatcher& dispatcher, const db::PoolCell& cell = db::pg_pool_cell());

}  // namespace halvo::config
