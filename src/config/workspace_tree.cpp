/*
 * Turns rows of workspace_items into a map of workspace name to aspects, and writes such a map
 * back in two batches. Loading is one query whose rows tree_from_rows walks twice. Saving runs
 * add_lookups, add_writes and check_writes in that order, on a tree that must not change in
 * between: answers are matched to statements by position alone, each step relying on the same walk
 * of the sorted map. What add_writes decides for each aspect is kept in updates_ for check_writes.
 */
#include "config/workspace_tree.h"

#include <unordered_map>

#include "shared/db/pg_pool.h"
#include "support/result.h"

namespace halvo::config {
namespace {

constexpr const char* kTreeLoadSql =
    "SELECT id, kind::text as kind, parent_id, name, settings FROM workspace_items WHERE deleted_at IS NULL "
    "ORDER BY kind, name";

// For a name already taken this returns no row instead of an error, so an empty answer tells
// add_writes to take the id from the find statement.
constexpr const char* kTreeInsertWorkspaceSql =
    "INSERT INTO workspace_items (kind, name, settings)\n"
    "             VALUES ('workspace', $1, '{}')\n"
    "             ON CONFLICT DO NOTHING\n"
    "             RETURNING id";

// A workspace found by name may have been soft-deleted: saving into it makes it live again, so
// what was saved is what the next load shows. The batch goes out before the workspace's id is
// known: a workspace row just inserted is live, so only one found is changed.
constexpr const char* kTreeReviveWorkspaceByNameSql =
    "UPDATE workspace_items SET deleted_at = NULL, updated_at = NOW() "
    "WHERE kind = 'workspace' AND name = $1 AND deleted_at IS NOT NULL";

// Clears deleted_at because the aspect lookup also finds soft-deleted rows: such an aspect is
// updated and live again, not inserted a second time.
constexpr const char* kTreeUpdateAspectSql =
    "UPDATE workspace_items\n"
    "                     SET settings = $1, updated_at = NOW(), deleted_at = NULL\n"
    "                     WHERE kind = 'aspect' AND parent_id = $2 AND name = $3";

}  // namespace

std::string_view workspace_items_load_sql() { return kTreeLoadSql; }

Result<WorkspaceTree> load_workspace_items(const db::PoolCell& cell) {
  auto pool = cell.get();
  if (!pool) return fail(pool.error().context("DB Pool error: "));
  auto rows = (*pool)->query(kTreeLoadSql);
  if (!rows) return fail(rows.error().context("Query error: "));
  return tree_from_rows(*rows);
}

Result<WorkspaceTree> tree_from_rows(const db::Rows& rows) {
  WorkspaceTree tree;
  // Aspect rows name their workspace by id while the tree is keyed by name; this map links the
  // two.
  std::unordered_map<std::string, std::string> names_by_id;
  for (const auto& row : rows) {
    auto kind = row.text("kind");
    if (!kind) return fail(kind.error().context("Query error: "));
    if (*kind != "workspace") continue;
    auto id = row.text("id");
    if (!id) return fail(id.error().context("Query error: "));
    auto name = row.text("name");
    if (!name) return fail(name.error().context("Query error: "));
    names_by_id.insert_or_assign(*id, *name);
    // A workspace without aspects still gets its entry, with an empty map.
    tree.try_emplace(*name);
  }
  // A second pass, so that an aspect row may come before the row of its workspace.
  for (const auto& row : rows) {
    auto kind = row.text("kind");
    if (!kind) return fail(kind.error().context("Query error: "));
    if (*kind != "aspect") continue;
    auto parent = row.opt_text("parent_id");
    if (!parent) return fail(parent.error().context("Query error: "));
    if (!*parent) continue;
    auto owner = names_by_id.find(**parent);
    // The parent is no loaded workspace, for example a soft-deleted one. Skipping comes before the
    // settings are parsed, so unreadable settings there cannot fail the load.
    if (owner == names_by_id.end()) continue;
    auto name = row.text("name");
    if (!name) return fail(name.error().context("Query error: "));
    auto settings = row.opt_json("settings");
    if (!settings) return fail(settings.error().context("Query error: "));
    // Null settings go to the reader as a default JSON value; whether that makes an AspectConfig
    // is the reader's decision.
    auto aspect = json::from_value<AspectConfig>(*settings ? **settings : json::Value());
    if (!aspect) return fail(aspect.error().context("Parse aspect config error: "));
    tree[owner->second].insert_or_assign(*name, std::move(*aspect));
  }
  return tree;
}

// Queues three statements per workspace and one per aspect, the layout add_writes counts on. The
// insert goes first so that the find and the aspect lookups, run after it, can see a new row.
void TreeSave::add_lookups(db::Batch& batch) {
  for (const auto& [workspace, aspects] : tree_) {
    batch.add(kTreeInsertWorkspaceSql, {workspace});
    batch.add(kFindWorkspaceSql, {workspace});
    batch.add(kTreeReviveWorkspaceByNameSql, {workspace});
    for (const auto& [name, aspect] : aspects) batch.add(kFindAspectByWorkspaceNameSql, {workspace, name});
  }
}

// `first` is the number of results that belong to statements queued before add_lookups. With first
// = 1 and two aspects in the first workspace, its results are 1 to 3, the aspects' 4 and 5, and
// the next workspace starts at 6. On an error `writes` may already hold statements of earlier
// aspects.
Status TreeSave::add_writes(const db::BatchResults& results, std::size_t first, db::Batch& writes) {
  // Every result is looked at in turn, those a save one statement after another would not have
  // asked for too: the first failure is the one that stopped the rest of the batch.
  std::size_t at = first;
  updates_.clear();
  for (const auto& [workspace, aspects] : tree_) {
    const auto& inserted = results[at++];
    const auto& found = results[at++];
    const auto& revived = results[at++];
    if (!inserted) return fail(inserted.error().context("Save workspace error: "));
    std::string id;
    if (!inserted->empty()) {
      auto text = (*inserted)[0].text("id");
      if (!text) return fail(text.error().context("Save workspace error: "));
      id = *text;
      if (!found) return fail(found.error().context("Get workspace ID error: "));
      if (!revived) return fail(revived.error().context("Save workspace error: "));
    } else {
      // Nothing was inserted, so the row must already exist and the find has to deliver its id.
      if (!found) return fail(found.error().context("Get workspace ID error: "));
      if (found->empty()) return fail(std::string("Get workspace ID error: ") + db::kNoRowsText);
      auto text = (*found)[0].text("id");
      if (!text) return fail(text.error().context("Get workspace ID error: "));
      id = *text;
      if (!revived) return fail(revived.error().context("Save workspace error: "));
    }
    for (const auto& [name, aspect] : aspects) {
      const auto& existing = results[at++];
      if (!existing) return fail(existing.error().context("Check aspect error: "));
      const json::Value settings = json::to_value(aspect);
      // Pushed once per queued write, so updates_[i] describes the i-th statement added here.
      updates_.push_back(!existing->empty());
      if (!existing->empty()) {
        writes.add(kTreeUpdateAspectSql, {db::Param::json(settings), id, name});
      } else {
        writes.add(kInsertAspectSql, {id, name, db::Param::json(settings)});
      }
    }
  }
  return {};
}

// `first` is the position of the first aspect write in `results`; updates_ supplies both the
// number of writes and the wording of an error.
Status TreeSave::check_writes(const db::BatchResults& results, std::size_t first) const {
  for (std::size_t i = 0; i < updates_.size(); ++i) {
    const auto& r = results[first + i];
    if (!r) return fail(r.error().context((updates_[i] ? "Update aspect error: " : "Insert aspect error: ")));
  }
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
    // The vector was taken by value, so the string can be moved out of it.
    names.push_back(std::move(it->get_ref<std::string&>()));
  }
  return names;
}

}  // namespace halvo::config
