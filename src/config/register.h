#pragma once
// Binds the commands of the configuration: the connection settings, the
// birthdate and the planning configuration.
#include "shared/db/pg_pool.h"

namespace halvo::shell {
class Dispatcher;
}

namespace halvo::config {

// Binds the connection settings' get_supabase_config_cmd, set_supabase_config,
// get_database_url_cmd, set_database_url and debug_store_status; save_birthdate
// and get_birthdate; and, on the pool of `cell`, the planning configuration's
// add_workspace_cmd, add_aspect_cmd, get_workspace_names_cmd,
// load_workspace_config, get_json_config_cmd, save_workspace_config,
// save_json_config_cmd, debug_settings_table, debug_workspaces_table,
// debug_database_content and debug_workspace_loading.
void register_settings_commands(shell::Dispatcher& dispatcher, const db::PoolCell& cell = db::pg_pool_cell());

}  // namespace halvo::config
