/*
 * Loads and saves the settings and the workspace tree as one unit by putting the statements of
 * both tables into shared batches. A load sends two reads and turns each result into its half; a
 * save goes from JSON to a record, through the name check, into one transaction. Results are found
 * by their position in the batch, so the order of adding and of reading must stay in step.
 */
#include "config/planning_config.h"

#include "config/settings_table.h"
#include "config/workspace_tree.h"
#include "shared/db/pg_pool.h"
#include "support/result.h"
#include "support/text/quoted_start.h"

namespace halvo::config {

std::string reserved_workspace_name_text(std::string_view name) {
  return "Workspace '" + text::quoted_start(name) + "' ist nicht erlaubt: der Name ist für die Einstellungen reserviert";
}

ConfigParts load_config_parts(const db::PoolCell& cell) {
  auto pool = cell.get();
  // Without a pool neither read can run, so both halves carry the same error.
  if (!pool) return {fail(pool.error().context("DB Pool error: ")), fail(pool.error().context("DB Pool error: "))};
  db::Batch reads;
  reads.add(settings_load_sql());
  reads.add(workspace_items_load_sql());
  auto results = (*pool)->run(reads);
  if (!results) return {fail(results.error().context("Query error: ")), fail(results.error().context("Query error: "))};
  // Position 0 is the settings read, 1 the tree's, as added above; one can fail while the other
  // still gives its half.
  const auto& settings = (*results)[0];
  const auto& rows = (*results)[1];
  return {settings ? Result<Settings>(settings_from_rows(*settings)) : fail(settings.error().context("Query error: ")),
          rows ? tree_from_rows(*rows) : fail(rows.error().context("Query error: "))};
}

Result<WorkspaceConfig> load_app_config(const db::PoolCell& cell) {
  // Both reads in one round trip; their errors in the order load_settings, load_workspace_items.
  auto [settings, tree] = load_config_parts(cell);
  HALVO_TRY(settings);
  HALVO_TRY(tree);
  return WorkspaceConfig{std::move(*settings), std::move(*tree)};
}

Status save_app_config_record(const WorkspaceConfig& config, const db::PoolCell& cell) {
  // Refused before a connection is taken. The JSON writers skip such a name, so a stored one would
  // be missing from the answered document.
  for (const auto& [name, aspects] : config.workspaces)
    if (is_reserved_workspace_name(name)) return fail(reserved_workspace_name_text(name));
  auto pool = cell.get();
  if (!pool) return fail(pool.error().context("DB Pool error: "));
  // Two round trips: BEGIN, the settings and the tree's lookups; then the aspects' writes and
  // COMMIT. Any failure below drops the transaction, which rolls it back.
  db::Batch first;
  add_settings_upserts(first, config.settings);
  // Taken before the tree adds its lookups: the five upserts fill results 0 to 4, so the tree's
  // start at 5.
  const std::size_t lookups = first.size();
  TreeSave tree(config.workspaces);
  tree.add_lookups(first);
  auto begun = (*pool)->begin_with(first);
  if (!begun) return fail(begun.error().context("Transaction error: "));
  if (auto saved = check_settings_upserts(begun->results, 0); !saved) return saved;
  db::Batch writes;
  if (auto looked_up = tree.add_writes(begun->results, lookups, writes); !looked_up) return looked_up;
  auto done = begun->tx.commit_after(writes);
  // Writes are checked before the commit's own answer, which is the last result, so a failed write
  // is reported with its own text and not as a commit error.
  if (auto written = tree.check_writes(done, 0); !written) return written;
  if (!done.back()) return fail(done.back().error().context("Commit error: "));
  return {};
}

Status save_app_config(const json::Value& config, const db::PoolCell& cell) {
  auto record = json::from_value<WorkspaceConfig>(config);
  if (!record) return fail(record.error().context("Parse error: "));
  return save_app_config_record(*record, cell);
}

}  // namespace halvo::config
