#include "config/workspace_tree.h"

#include <unordered_map>

#include "shared/db/pg_pool.h"
#include "support/result.h"

namespace halvo::config {
namespace {

constexpr const char* kTreeLoadSql =
    "SELECT id, kind::text as kind, parent_id, name, settings FROM workspace_items WHERE deleted_at IS NULL "
    "ORDER BY kind, name";

constexpr const char* kTreeInsertWorkspaceSql =
    "INSERT INTO workspace_items (kind, name, settings)\n"
    "             VALUES ('workspace', $1, '{}')\n"
    "             ON CONFLICT DO NOTHING\n"
    "             RETURNING id";

constexpr const char* kTreeFindWorkspaceSql = "SELECT id FROM workspace_items WHERE kind = 'workspace' AND name = $1";

// A workspace found by name may have been soft-deleted: saving into it makes it live again, so
// what was saved is what the next load shows.
constexpr const char* kTreeReviveWorkspaceSql =
    "UPDATE workspace_items SET deleted_at = NULL, updated_at = NOW() WHERE id = $1 AND deleted_at IS NOT NULL";

// The same revival by the workspace's name, for a batch sent before its id is known: a workspace
// row just inserted is live, so only one found is changed.
constexpr const char* kTreeReviveWorkspaceByNameSql =
    "UPDATE workspace_items SET deleted_at = NULL, updated_at = NOW() "
    "WHERE kind = 'workspace' AND name = $1 AND deleted_at IS NOT NULL";

// The aspect's lookup by its workspace's name (names of workspaces are unique).
constexpr const char* kTreeFindAspectByWorkspaceNameSql =
    "SELECT id FROM workspace_items WHERE kind = 'aspect' AND name = $2 AND parent_id = "
    "(SELECT id FROM workspace_items WHERE kind = 'workspace' AND name = $1)";

constexpr const char* kTreeFindAspectSql =
    "SELECT id FROM workspace_items WHERE kind = 'aspect' AND parent_id = $1 AND name = $2";

constexpr const char* kTreeUpdateAspectSql =
    "UPDATE workspace_items\n"
    "                     SET settings = $1, updated_at = NOW(), deleted_at = NULL\n"
    "                     WHERE kind = 'aspect' AND parent_id = $2 AND name = $3";

constexpr const char* kTreeInsertAspectSql =
    "INSERT INTO workspace_items (kind, parent_id, name, settings)\n"
    "                     VALUES ('aspect', $1, $2, $3)";

Result<std::string> workspace_id(db::Transaction& tx, const std::string& name) {
  auto inserted = tx.query_opt(kTreeInsertWorkspaceSql, {name});
  if (!inserted) return fail("Save workspace error: " + inserted.error());
  if (*inserted) {
    auto id = (*inserted)->text("id");
    if (!id) return fail("Save workspace error: " + id.error());
    return *id;
  }
  auto found = tx.query_opt(kTreeFindWorkspaceSql, {name});
  if (!found) return fail("Get workspace ID error: " + found.error());
  if (!*found) return fail(std::string("Get workspace ID error: ") + db::kNoRowsText);
  auto id = (*found)->text("id");
  if (!id) return fail("Get workspace ID error: " + id.error());
  auto revived = tx.execute(kTreeReviveWorkspaceSql, {*id});
  if (!revived) return fail("Save workspace error: " + revived.error());
  return *id;
}

}  // namespace

std::string_view workspace_items_load_sql() { return kTreeLoadSql; }

Result<WorkspaceTree> load_workspace_items(const db::PoolCell& cell) {
  auto pool = cell.get();
  if (!pool) return fail("DB Pool error: " + pool.error());
  auto rows = (*pool)->query(kTreeLoadSql);
  if (!rows) return fail("Query error: " + rows.error());
  return tree_from_rows(*rows);
}

Result<WorkspaceTree> tree_from_rows(const db::Rows& rows) {
  WorkspaceTree tree;
  std::unordered_map<std::string, std::string> names_by_id;
  for (const auto& row : rows) {
    auto kind = row.text("kind");
    if (!kind) return fail("Query error: " + kind.error());
    if (*kind != "workspace") continue;
    auto id = row.text("id");
    if (!id) return fail("Query error: " + id.error());
    auto name = row.text("name");
    if (!name) return fail("Query error: " + name.error());
    names_by_id.insert_or_assign(*id, *name);
    tree.try_emplace(*name);
  }
  for (const auto& row : rows) {
    auto kind = row.text("kind");
    if (!kind) return fail("Query error: " + kind.error());
    if (*kind != "aspect") continue;
    auto parent = row.opt_text("parent_id");
    if (!parent) return fail("Query error: " + parent.error());
    if (!*parent) continue;
    auto owner = names_by_id.find(**parent);
    if (owner == names_by_id.end()) continue;
    auto name = row.text("name");
    if (!name) return fail("Query error: " + name.error());
    auto settings = row.opt_json("settings");
    if (!settings) return fail("Query error: " + settings.error());
    auto aspect = json::from_value<AspectConfig>(*settings ? **settings : json::Value());
    if (!aspect) return fail("Parse aspect config error: " + aspect.error());
    tree[owner->second].insert_or_assign(*name, std::move(*aspect));
  }
  return tree;
}

Status save_workspace_tree(db::Transaction& tx, const WorkspaceTree& tree) {
  for (const auto& [workspace, aspects] : tree) {
    HALVO_ASSIGN_OR_RETURN(auto id, workspace_id(tx, workspace));
    for (const auto& [name, aspect] : aspects) {
      const json::Value settings = json::to_value(aspect);
      auto existing = tx.query_opt(kTreeFindAspectSql, {id, name});
      if (!existing) return fail("Check aspect error: " + existing.error());
      if (*existing) {
        auto r = tx.execute(kTreeUpdateAspectSql, {db::Param::json(settings), id, name});
        if (!r) return fail("Update aspect error: " + r.error());
      } else {
        auto r = tx.execute(kTreeInsertAspectSql, {id, name, db::Param::json(settings)});
        if (!r) return fail("Insert aspect error: " + r.error());
      }
    }
  }
  return {};
}

void TreeSave::add_lookups(db::Batch& batch) {
  for (const auto& [workspace, aspects] : tree_) {
    batch.add(kTreeInsertWorkspaceSql, {workspace});
    batch.add(kTreeFindWorkspaceSql, {workspace});
    batch.add(kTreeReviveWorkspaceByNameSql, {workspace});
    for (const auto& [name, aspect] : aspects) batch.add(kTreeFindAspectByWorkspaceNameSql, {workspace, name});
  }
}

Status TreeSave::add_writes(const db::BatchResults& results, std::size_t first, db::Batch& writes) {
  // Every result is looked at in turn, those the sequential save would not have asked for too: the
  // first failure is the one that stopped the rest of the batch.
  std::size_t at = first;
  updates_.clear();
  for (const auto& [workspace, aspects] : tree_) {
    const auto& inserted = results[at++];
    const auto& found = results[at++];
    const auto& revived = results[at++];
    if (!inserted) return fail("Save workspace error: " + inserted.error());
    std::string id;
    if (!inserted->empty()) {
      auto text = (*inserted)[0].text("id");
      if (!text) return fail("Save workspace error: " + text.error());
      id = *text;
      if (!found) return fail("Get workspace ID error: " + found.error());
      if (!revived) return fail("Save workspace error: " + revived.error());
    } else {
      if (!found) return fail("Get workspace ID error: " + found.error());
      if (found->empty()) return fail(std::string("Get workspace ID error: ") + db::kNoRowsText);
      auto text = (*found)[0].text("id");
      if (!text) return fail("Get workspace ID error: " + text.error());
      id = *text;
      if (!revived) return fail("Save workspace error: " + revived.error());
    }
    for (const auto& [name, aspect] : aspects) {
      const auto& existing = results[at++];
      if (!existing) return fail("Check aspect error: " + existing.error());
      const json::Value settings = json::to_value(aspect);
      updates_.push_back(!existing->empty());
      if (!existing->empty()) {
        writes.add(kTreeUpdateAspectSql, {db::Param::json(settings), id, name});
      } else {
        writes.add(kTreeInsertAspectSql, {id, name, db::Param::json(settings)});
      }
    }
  }
  return {};
}

Status TreeSave::check_writes(const db::BatchResults& results, std::size_t first) const {
  for (std::size_t i = 0; i < updates_.size(); ++i) {
    const auto& r = results[first + i];
    if (!r) return fail((updates_[i] ? "Update aspect error: " : "Insert aspect error: ") + r.error());
  }
  return {};
}

Status save_workspace_tree(const WorkspaceTree& tree, const db::PoolCell& cell) {
  auto pool = cell.get();
  if (!pool) return fail("DB Pool error: " + pool.error());
  auto tx = (*pool)->begin();
  if (!tx) return fail("Transaction error: " + tx.error());
  if (auto saved = save_workspace_tree(*tx, tree); !saved) return saved;  // dropping tx rolls back
  if (auto done = tx->commit(); !done) return fail("Commit error: " + done.error());
  return {};
}

Result<std::vector<std::string>> collect_name_column(const db::Rows& rows) {
  std::vector<std::string> names;
  names.reserve(rows.size());
  for (const auto& row : rows) {
    HALVO_ASSIGN_OR_RETURN(auto name, row.text("name"));
    names.push_back(std::move(name));
  }
  return names;
}

std::vector<std::string> collect_name_fields(std::vector<json::Value> values) {
  std::vector<std::string> names;
  for (auto& v : values) {
    if (!v.is_object()) continue;
    auto it = v.find("name");
    if (it == v.end() || !it->is_string()) continue;
    names.push_back(std::move(it->get_ref<std::string&>()));
  }
  return names;
}

}  // namespace halvo::config
