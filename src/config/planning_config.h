#pragma once
// Loading and saving the whole planning configuration: the capacity settings
// (config/settings_table.h) and the workspace tree (config/workspace_tree.h).
// Every user of the configuration goes through these two calls:
//
//   auto config = halvo::config::load_app_config();
//   if (!config) return fail(config.error());          // texts as below, unchanged
//   double weekday = config->settings.daily_capacity_weekday;
//   for (const auto& [workspace, aspects] : config->workspaces) ...
//
// The database is the process-wide pool; tests hand in a cell of their own.
// Nothing here prints or logs.
#include <string>
#include <string_view>

#include "config/planning_records.h"
#include "config/workspace_tree.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::db {
class PoolCell;
}

namespace halvo::config {

// The settings (table defaults for what is not stored), then the tree; two
// reads in one round trip. Errors: those of load_settings ("DB Pool error: ",
// "Query error: "), then those of load_workspace_items.
Result<WorkspaceConfig> load_app_config(const db::PoolCell& cell);

// The same two reads, each with its own outcome: what load_settings and
// load_workspace_items would answer, one after the other.
struct ConfigParts {
  Result<Settings> settings;
  Result<WorkspaceTree> tree;
};
ConfigParts load_config_parts(const db::PoolCell& cell);

// Reads `config` as a WorkspaceConfig and stores it: the five settings and the
// tree in one transaction, so a failure leaves both tables as they were.
// Errors, in the order checked: "Parse error: " + the reader's text,
// reserved_workspace_name_text, "DB Pool error: ", "Transaction error: ",
// "Save settings error: ", the texts of TreeSave (config/workspace_tree.h), "Commit error: ".
Status save_app_config(const json::Value& config, const db::PoolCell& cell);

// The same for a configuration already held as a record.
Status save_app_config_record(const WorkspaceConfig& config, const db::PoolCell& cell);

// "Workspace 'settings' ist nicht erlaubt: der Name ist für die Einstellungen reserviert":
// the answer to a workspace named "settings" or "Settings", which would collide with the
// settings key of the configuration document.
std::string reserved_workspace_name_text(std::string_view name);

}  // namespace halvo::config
