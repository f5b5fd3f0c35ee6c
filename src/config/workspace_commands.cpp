#include "config/workspace_commands.h"

#include "config/planning_config.h"
#include "config/workspace_tree.h"
#include "platform/shell/answer.h"
#include "shared/db/pg_pool.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/uuid.h"

namespace halvo::config {
namespace {

constexpr const char* kFindWorkspaceSql = "SELECT id FROM workspace_items WHERE kind = 'workspace' AND name = $1";
constexpr const char* kInsertWorkspaceSql =
    "INSERT INTO workspace_items (kind, name, settings) VALUES ('workspace', $1, '{}')";
// The aspect's lookup by its workspace's name, sent with the workspace's own lookup (names of
// workspaces are unique).
constexpr const char* kFindAspectByWorkspaceNameSql =
    "SELECT id FROM workspace_items WHERE kind = 'aspect' AND name = $2 AND parent_id = "
    "(SELECT id FROM workspace_items WHERE kind = 'workspace' AND name = $1)";
constexpr const char* kInsertAspectSql =
    "INSERT INTO workspace_items (kind, parent_id, name, settings) VALUES ('aspect', $1, $2, $3)";
constexpr const char* kNamesSql = "SELECT DISTINCT name FROM workspace_items WHERE kind = 'workspace' ORDER BY name";

}  // namespace

Result<std::string> add_workspace_cmd(std::string_view name, const db::PoolCell& cell) {
  if (is_reserved_workspace_name(name)) return fail(reserved_workspace_name_text(name));
  auto pool = cell.get();
  if (!pool) return fail("DB Pool error: " + pool.error());
  auto existing = (*pool)->query_opt(kFindWorkspaceSql, {name});
  if (!existing) return fail("Check existing workspace error: " + existing.error());
  if (*existing) return fail("Workspace '" + text::quoted_start(name) + "' existiert bereits");
  auto inserted = (*pool)->execute(kInsertWorkspaceSql, {name});
  if (!inserted) return fail("Insert workspace error: " + inserted.error());
  return shell::answer();
}

Result<std::string> add_aspect_cmd(std::string_view workspace_name, std::string_view aspect_name,
                                   const AspectConfig& aspect, const db::PoolCell& cell) {
  auto pool = cell.get();
  if (!pool) return fail("DB Pool error: " + pool.error());
  // Both lookups in one round trip; the insert waits for their answers.
  db::Batch lookups;
  lookups.add(kFindWorkspaceSql, {workspace_name});
  lookups.add(kFindAspectByWorkspaceNameSql, {workspace_name, aspect_name});
  auto found = (*pool)->run(lookups);
  if (!found) return fail("Find workspace error: " + found.error());
  const auto& workspace = (*found)[0];
  if (!workspace) return fail("Find workspace error: " + workspace.error());
  if (workspace->empty()) return fail(std::string("Find workspace error: ") + db::kNoRowsText);
  auto id_text = (*workspace)[0].text("id");
  if (!id_text) return fail("Find workspace error: " + id_text.error());
  auto id = uuid::parse(*id_text);
  if (!id) return fail("Find workspace error: column \"id\" is not a UUID: " + id.error());
  const std::string workspace_id = id->to_string();

  const auto& existing = (*found)[1];
  if (!existing) return fail("Check existing aspect error: " + existing.error());
  if (!existing->empty())
    return fail("Aspect '" + text::quoted_start(aspect_name) + "' existiert bereits im Workspace '" +
                text::quoted_start(workspace_name) + "'");

  auto settings = db::Param::json(json::to_value(aspect));
  auto inserted = (*pool)->execute(kInsertAspectSql, {workspace_id, aspect_name, settings});
  if (!inserted) return fail("Insert aspect error: " + inserted.error());
  return shell::answer();
}

Result<std::string> get_workspace_names_cmd(const db::PoolCell& cell) {
  auto pool = cell.get();
  if (!pool) return fail("DB Pool error: " + pool.error());
  auto rows = (*pool)->query(kNamesSql);
  if (!rows) return fail("Query error: " + rows.error());
  auto names = collect_name_column(*rows);
  if (!names) return fail("Query error: " + names.error());
  return shell::answer(*names);
}

Result<std::string> load_workspace_config(const db::PoolCell& cell) {
  HALVO_ASSIGN_OR_RETURN(auto config, load_app_config(cell));
  return json::to_text(config);
}

Result<std::string> get_json_config_cmd(const db::PoolCell& cell) {
  HALVO_ASSIGN_OR_RETURN(auto config, load_app_config(cell));
  return json::write(json::to_value(config));
}

Result<std::string> save_workspace_config(const json::Value& config, const db::PoolCell& cell) {
  HALVO_TRY(save_app_config(config, cell));
  return shell::answer();
}

}  // namespace halvo::config
