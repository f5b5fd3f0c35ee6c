/*
 * Carries out the workspace commands: adding a workspace or an aspect, listing names, and loading
 * or saving the whole configuration through load_app_config and save_app_config. The two adding
 * commands look for an existing entry first and insert only if there is none. Each failure gets
 * the prefix of its step, and commands without data to return answer with an empty
 * shell::answer().
 */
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

constexpr const char* kInsertWorkspaceSql =
    "INSERT INTO workspace_items (kind, name, settings) VALUES ('workspace', $1, '{}')";
// DISTINCT lists a name once even if several workspace rows carry it; the filter on kind keeps
// aspect names out.
constexpr const char* kNamesSql = "SELECT DISTINCT name FROM workspace_items WHERE kind = 'workspace' ORDER BY name";

}  // namespace

Result<std::string> add_workspace_cmd(std::string_view name, const db::PoolCell& cell) {
  // The test is exact: "settings" and "Settings" are refused before a connection is taken, while
  // "SETTINGS" goes on to the lookup.
  if (is_reserved_workspace_name(name)) return fail(reserved_workspace_name_text(name));
  auto pool = cell.get();
  if (!pool) return fail(pool.error().context("DB Pool error: "));
  auto existing = (*pool)->query_opt(kFindWorkspaceSql, {name});
  if (!existing) return fail(existing.error().context("Check existing workspace error: "));
  // Two layers: the Result above tells whether the query ran, the optional inside it whether a row
  // was found.
  if (*existing) return fail("Workspace '" + text::quoted_start(name) + "' existiert bereits");
  auto inserted = (*pool)->execute(kInsertWorkspaceSql, {name});
  if (!inserted) return fail(inserted.error().context("Insert workspace error: "));
  return shell::answer();
}

Result<std::string> add_aspect_cmd(std::string_view workspace_name, std::string_view aspect_name,
                                   const AspectConfig& aspect, const db::PoolCell& cell) {
  auto pool = cell.get();
  if (!pool) return fail(pool.error().context("DB Pool error: "));
  // Both lookups in one round trip (the aspect's by its workspace's name); the insert waits for
  // their answers.
  db::Batch lookups;
  lookups.add(kFindWorkspaceSql, {workspace_name});
  lookups.add(kFindAspectByWorkspaceNameSql, {workspace_name, aspect_name});
  auto found = (*pool)->run(lookups);
  if (!found) return fail(found.error().context("Find workspace error: "));
  // Both lookups have run by now, so the order of checks decides the error: an unknown workspace
  // is reported before the aspect's result is looked at.
  const auto& workspace = (*found)[0];
  if (!workspace) return fail(workspace.error().context("Find workspace error: "));
  // An unknown workspace is an error; it is not created along with the aspect.
  if (workspace->empty()) return fail(std::string("Find workspace error: ") + db::kNoRowsText);
  auto id_text = (*workspace)[0].text("id");
  if (!id_text) return fail(id_text.error().context("Find workspace error: "));
  // Parsing the id and printing it again means a malformed one stops here with a clear text, and
  // the insert gets the printed form.
  auto id = uuid::parse(*id_text);
  if (!id) return fail(id.error().context("Find workspace error: column \"id\" is not a UUID: "));
  const std::string workspace_id = id->to_string();

  const auto& existing = (*found)[1];
  if (!existing) return fail(existing.error().context("Check existing aspect error: "));
  if (!existing->empty())
    return fail("Aspect '" + text::quoted_start(aspect_name) + "' existiert bereits im Workspace '" +
                text::quoted_start(workspace_name) + "'");

  // The whole aspect is stored as one JSON value holding all six fields, not as separate columns.
  auto settings = db::Param::json(json::to_value(aspect));
  auto inserted = (*pool)->execute(kInsertAspectSql, {workspace_id, aspect_name, settings});
  if (!inserted) return fail(inserted.error().context("Insert aspect error: "));
  return shell::answer();
}

Result<std::string> get_workspace_names_cmd(const db::PoolCell& cell) {
  auto pool = cell.get();
  if (!pool) return fail(pool.error().context("DB Pool error: "));
  auto rows = (*pool)->query(kNamesSql);
  if (!rows) return fail(rows.error().context("Query error: "));
  // A name that cannot be collected from the rows fails under the same prefix as the query itself.
  auto names = collect_name_column(*rows);
  if (!names) return fail(names.error().context("Query error: "));
  return shell::answer(*names);
}

Result<std::string> load_workspace_config(const db::PoolCell& cell) {
  HALVO_ASSIGN_OR_RETURN(auto config, load_app_config(cell));
  return json::to_text(config);
}

Result<std::string> get_json_config_cmd(const db::PoolCell& cell) {
  HALVO_ASSIGN_OR_RETURN(auto config, load_app_config(cell));
  // Builds a Value first, so the key order is that of the Value's object; the record's own text
  // writer puts the settings first.
  return json::write(json::to_value(config));
}

Result<std::string> save_workspace_config(const json::Value& config, const db::PoolCell& cell) {
  // Returns the error text unchanged; the answer below is reached only after the commit succeeded.
  HALVO_TRY(save_app_config(config, cell));
  return shell::answer();
}

}  // namespace halvo::config
