#pragma once
// The workspaces of the planning configuration and their aspects, stored as a
// two-level tree in workspace_items: one row per workspace (parent_id null),
// one row per aspect pointing at its workspace, the aspect's AspectConfig as
// the JSON in `settings`. Soft-deleted rows (deleted_at set) are not loaded;
// saving into one makes it live again. The save adds and updates, never
// removes. Nothing here prints or logs.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/planning_records.h"
#include "shared/db/batch.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::db {
class PoolCell;
class Transaction;
}

namespace halvo::config {

// Workspace name -> aspect name -> AspectConfig (the workspace map of WorkspaceConfig).
using WorkspaceTree = std::map<std::string, AspectMap>;

// The live tree. Aspects whose workspace is not a live workspace row are left
// out unread. Errors: "DB Pool error: ", "Query error: " (also for a row whose
// columns cannot be read), "Parse aspect config error: " + the reader's text.
Result<WorkspaceTree> load_workspace_items(const db::PoolCell& cell);

// The statement that reads the live tree, and the tree its rows give (errors
// as load_workspace_items).
std::string_view workspace_items_load_sql();
Result<WorkspaceTree> tree_from_rows(const db::Rows& rows);

// The statements on workspace_items that the tree's save and the workspace
// commands both send: a workspace's id by its name, an aspect's id by its
// workspace's name (names of workspaces are unique), an aspect's insert
// ($1 its workspace's id, $2 its name, $3 its settings).
inline constexpr std::string_view kFindWorkspaceSql =
    "SELECT id FROM workspace_items WHERE kind = 'workspace' AND name = $1";
inline constexpr std::string_view kFindAspectByWorkspaceNameSql =
    "SELECT id FROM workspace_items WHERE kind = 'aspect' AND name = $2 AND parent_id = "
    "(SELECT id FROM workspace_items WHERE kind = 'workspace' AND name = $1)";
inline constexpr std::string_view kInsertAspectSql =
    "INSERT INTO workspace_items (kind, parent_id, name, settings) VALUES ('aspect', $1, $2, $3)";

// Writes the tree on a transaction in two batches, so that only what needs an
// answer waits for it: first every workspace row (inserted, or found and made
// live again) with the lookup of its aspects, then each aspect's update or
// insert as the lookups found it. The results are checked workspace by
// workspace, aspect by aspect, as if each statement had been sent after the
// one before; the first failure is the error: "Save workspace error: ",
// "Get workspace ID error: ", "Check aspect error: ", "Update aspect error: ",
// "Insert aspect error: ", each followed by the database's text.
//
//   TreeSave save(tree);
//   save.add_lookups(first);                  // after statements of the caller's
//   ... run `first` ...
//   save.add_writes(results, offset, second); // or its error
//   ... run `second` ...
//   save.check_writes(results2, 0);
class TreeSave {
 public:
  explicit TreeSave(const WorkspaceTree& tree) : tree_(tree) {}
  void add_lookups(db::Batch& batch);
  Status add_writes(const db::BatchResults& results, std::size_t first, db::Batch& writes);
  Status check_writes(const db::BatchResults& results, std::size_t first) const;

 private:
  const WorkspaceTree& tree_;
  std::vector<bool> updates_;  // per aspect in tree order: its write is the update
};

// The text column `name` of each row, in row order. Error: the row reader's
// text (a null name, no such column).
Result<std::vector<std::string>> collect_name_column(const db::Rows& rows);

// The string under "name" of each value that is an object holding one, in
// order; other values are skipped.
std::vector<std::string> collect_name_fields(std::vector<json::Value> values);

}  // namespace halvo::config
