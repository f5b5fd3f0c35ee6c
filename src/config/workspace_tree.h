#pragma once
// The workspaces of the planning configuration and their aspects, stored as a
// two-level tree in workspace_items: one row per workspace (parent_id null),
// one row per aspect pointing at its workspace, the aspect's AspectConfig as
// the JSON in `settings`. Soft-deleted rows (deleted_at set) are not loaded;
// saving into one makes it live again. The save adds and updates, never
// removes. Nothing here prints or logs.
#include <map>
#include <string>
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

// The writes of save_workspace_tree in two batches on one transaction, so
// that only what needs an answer waits for it: first every workspace row
// with the lookup of its aspects, then each aspect's update or insert as the
// lookups found it. Results are checked in the order save_workspace_tree runs
// its statements, with its error texts.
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

// Writes the tree in a transaction of its own: all of it or nothing. Errors:
// "DB Pool error: ", "Transaction error: ", the texts of the overload below,
// "Commit error: ".
Status save_workspace_tree(const WorkspaceTree& tree, const db::PoolCell& cell);

// Writes the tree on the caller's transaction (the caller commits or drops it).
// Errors: "Save workspace error: ", "Get workspace ID error: ",
// "Check aspect error: ", "Update aspect error: ", "Insert aspect error: ",
// each followed by the database's text.
Status save_workspace_tree(db::Transaction& tx, const WorkspaceTree& tree);

// The text column `name` of each row, in row order. Error: the row reader's
// text (a null name, no such column).
Result<std::vector<std::string>> collect_name_column(const db::Rows& rows);

// The string under "name" of each value that is an object holding one, in
// order; other values are skipped.
std::vector<std::string> collect_name_fields(std::vector<json::Value> values);

}  // namespace halvo::config
