#pragma once
// Read-only looks into the two planning tables and into what the planning
// loaders make of them. Every object answered keeps its keys in byte order at
// every depth; UUIDs are lower-case, timestamps RFC 3339 with +00:00.
#include <string>

#include "support/result.h"

namespace halvo::db {
class PoolCell;
}

namespace halvo::config {

// {"row_count":N,"rows":[...],"table_exists":true}, every row of the table
// (soft-deleted ones included), or {"error":"Table does not exist","table_exists":false}.
// Errors: "DB Pool error: ", "Table check error: ", "Count error: ",
// "Query error: " (also for a row that does not fit the table's columns).
Result<std::string> debug_settings_table(const db::PoolCell& cell);
Result<std::string> debug_workspaces_table(const db::PoolCell& cell);

// Always an object of two keys: "settings" or "settings_error", then
// "workspaces" or "workspaces_error".
Result<std::string> debug_database_content(const db::PoolCell& cell);

// "Workspaces geladen: N Workspaces"; error "Workspace Loading Error: " + the loader's text.
Result<std::string> debug_workspace_loading(const db::PoolCell& cell);

}  // namespace halvo::config
