#pragma once
// The commands through which the front end reads and edits the planning
// configuration. Bodies answer JSON text or an error text; the database is the
// process-wide pool unless a cell is handed in.
#include <string>
#include <string_view>

#include "config/planning_records.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::db {
class PoolCell;
}

namespace halvo::config {

// Adds a workspace row ("null"). Refuses a reserved name and a name that any
// workspace row bears, soft-deleted ones included: "Workspace '<name>' existiert bereits".
Result<std::string> add_workspace_cmd(std::string_view name, const db::PoolCell& cell);

// Adds an aspect row under the workspace of that name ("null"); never changes
// an existing aspect: "Aspect '<a>' existiert bereits im Workspace '<w>'".
Result<std::string> add_aspect_cmd(std::string_view workspace_name, std::string_view aspect_name,
                                   const AspectConfig& aspect, const db::PoolCell& cell);

// Every distinct workspace name, soft-deleted rows included, in the database's order.
Result<std::string> get_workspace_names_cmd(const db::PoolCell& cell);

// The configuration written from the record: "settings" first, then the workspaces.
Result<std::string> load_workspace_config(const db::PoolCell& cell);

// The configuration as a JSON value: keys in byte order at every depth.
Result<std::string> get_json_config_cmd(const db::PoolCell& cell);

// save_app_config with `config` as received ("null"); also the body of save_json_config_cmd.
Result<std::string> save_workspace_config(const json::Value& config, const db::PoolCell& cell);

}  // namespace halvo::config
