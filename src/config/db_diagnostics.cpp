/*
 * Answers the debug commands on the configuration's tables with JSON text. Two of them share one
 * routine, driven by a constant description of each table: it sends three queries together, checks
 * their results in order and converts the rows cell by cell. The other two go through the loaders
 * that are also declared for the configuration itself, and so show whether loading works and not
 * just what the tables hold.
 */
#include "config/db_diagnostics.h"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <vector>

#include "config/planning_config.h"
#include "config/settings_table.h"
#include "config/workspace_tree.h"
#include "platform/shell/answer.h"
#include "shared/db/pg_pool.h"
#include "support/json/json.h"
#include "support/result.h"
#include "support/time/format.h"
#include "support/time/parse.h"
#include "support/uuid.h"

namespace halvo::config {
namespace {

using json::Value;

// One expected column. The name serves both to find the cell in the row and as the key in the
// answer, so the order of the list need not match the SELECT. A null in a column not marked
// nullable is an error.
struct Column {
  std::string_view name;
  enum Kind { uuid, text, json, timestamp } kind;
  bool nullable;
};

// The three queries and the columns to show. A column that the query returns but the list lacks
// does not appear in the answer.
struct TableDump {
  std::string_view exists_sql;
  std::string_view count_sql;
  std::string_view rows_sql;
  std::vector<Column> columns;
};

const TableDump kSettingsDump{
    "SELECT EXISTS (\n"
    "            SELECT FROM information_schema.tables\n"
    "            WHERE table_schema = 'public'\n"
    "            AND table_name = 'timehalvo_settings'\n"
    "        )",
    "SELECT COUNT(*) FROM timehalvo_settings",
    "SELECT * FROM timehalvo_settings ORDER BY category, key",
    {{"id", Column::uuid, false},
     {"category", Column::text, false},
     {"key", Column::text, false},
     {"value", Column::json, false},
     {"created_at", Column::timestamp, false},
     {"updated_at", Column::timestamp, false},
     {"deleted_at", Column::timestamp, true}},
};

// PostgreSQL takes a bare name in ORDER BY as the output column, so the rows sort by the text form
// of kind.
const TableDump kWorkspacesDump{
    "SELECT EXISTS (\n"
    "            SELECT FROM information_schema.tables\n"
    "            WHERE table_schema = 'public'\n"
    "            AND table_name = 'workspace_items'\n"
    "        )",
    "SELECT COUNT(*) FROM workspace_items",
    "SELECT id, kind::text as kind, parent_id, name, settings, created_at, updated_at, deleted_at FROM "
    "workspace_items ORDER BY kind, name",
    {{"id", Column::uuid, false},
     {"kind", Column::text, false},
     {"parent_id", Column::uuid, true},
     {"name", Column::text, false},
     {"settings", Column::json, false},
     {"created_at", Column::timestamp, false},
     {"updated_at", Column::timestamp, false},
     {"deleted_at", Column::timestamp, true}},
};

std::string column_error(std::string_view column, std::string_view why) {
  return "error occurred while decoding column \"" + std::string(column) + "\": " + std::string(why);
}

// Turns one cell into JSON according to its declared kind. Nested JSON stays a structure instead
// of becoming a quoted string; the other kinds are read as text first. A null gives a JSON null or
// an error, depending on the column.
Result<Value> cell_value(const db::Row& row, const Column& c) {
  if (c.kind == Column::json) {
    HALVO_ASSIGN_OR_RETURN(auto v, row.opt_json(c.name));
    if (!v) {
      if (c.nullable) return Value();
      return fail(column_error(c.name, "unexpected null"));
    }
    return std::move(*v);
  }
  HALVO_ASSIGN_OR_RETURN(auto raw, row.opt_text(c.name));
  if (!raw) {
    if (c.nullable) return Value();
    return fail(column_error(c.name, "unexpected null"));
  }
  // JSON columns have returned above, so the default case handles plain text. Ids and timestamps
  // are parsed and written anew, which makes a malformed one an error instead of passing it
  // through.
  switch (c.kind) {
    case Column::uuid: {
      auto id = uuid::parse(*raw);
      if (!id) return fail(column_error(c.name, id.error().text()));
      return Value(id->to_string());
    }
    case Column::timestamp: {
      auto t = time::parse_db_timestamptz(*raw);
      if (!t) return fail(column_error(c.name, t.error().text()));
      return Value(time::to_rfc3339(t->instant));
    }
    default:
      return Value(std::move(*raw));
  }
}

Result<std::string> dump_table(const TableDump& table, const db::PoolCell& cell) {
  auto pool = cell.get();
  if (!pool) return fail(pool.error().context("DB Pool error: "));

  // The check, the count and the rows in one round trip. Where the table is missing the
  // count and the rows fail, and their errors are never looked at.
  db::Batch reads;
  // The results come back by position: 0 is the check, 1 the count, 2 the rows. Reordering these
  // calls means changing the indexes below.
  reads.add(table.exists_sql);
  reads.add(table.count_sql);
  reads.add(table.rows_sql);
  auto results = (*pool)->run(reads);
  if (!results) return fail(results.error().context("Table check error: "));

  // Failure has two levels: the batch as a whole, tested above, and each query's own result,
  // tested from here on.
  auto exists = db::first_row(std::move((*results)[0]));
  if (!exists) return fail(exists.error().context("Table check error: "));
  auto flag = exists->raw(std::size_t{0});
  if (!flag) return fail("Table check error: " + column_error("exists", "unexpected null"));
  // PostgreSQL writes a true boolean as "t". A missing table is a successful answer, and this
  // return must stay ahead of the count, whose query has failed in that case.
  if (*flag != "t") return json::write(Value{{"error", "Table does not exist"}, {"table_exists", false}});

  auto count_row = db::first_row(std::move((*results)[1]));
  if (!count_row) return fail(count_row.error().context("Count error: "));
  auto count_text = count_row->raw(std::size_t{0});
  std::int64_t count = 0;
  // The null test comes first because the parse reads through count_text. A number beyond 64 bits
  // signed is an error too.
  if (!count_text ||
      std::from_chars(count_text->data(), count_text->data() + count_text->size(), count).ec != std::errc())
    return fail("Count error: " + column_error("count", "not a 64-bit integer"));

  const auto& rows = (*results)[2];
  if (!rows) return fail(rows.error().context("Query error: "));
  Value list = Value::array();
  for (const auto& row : *rows) {
    Value item = Value::object();
    for (const Column& c : table.columns) {
      // A single cell that cannot be decoded fails the whole dump; no partial list is returned.
      auto v = cell_value(row, c);
      if (!v) return fail(v.error().context("Query error: "));
      item[std::string(c.name)] = std::move(*v);
    }
    list.push_back(std::move(item));
  }
  Value answer = Value::object();
  answer["row_count"] = count;
  answer["rows"] = std::move(list);
  answer["table_exists"] = true;
  return json::write(answer);
}

}  // namespace

Result<std::string> debug_settings_table(const db::PoolCell& cell) { return dump_table(kSettingsDump, cell); }

Result<std::string> debug_workspaces_table(const db::PoolCell& cell) { return dump_table(kWorkspacesDump, cell); }

Result<std::string> debug_database_content(const db::PoolCell& cell) {
  // The two halves fail independently: if the settings load and the tree does not, the answer
  // holds "settings" and "workspaces_error". The command itself still succeeds.
  auto [settings, tree] = load_config_parts(cell);
  Value answer = Value::object();
  if (settings)
    answer["settings"] = json::to_value(*settings);
  else
    answer["settings_error"] = settings.error().text();
  if (tree)
    answer["workspaces"] = json::to_value(*tree);
  else
    answer["workspaces_error"] = tree.error().text();
  return json::write(answer);
}

Result<std::string> debug_workspace_loading(const db::PoolCell& cell) {
  // Only the size of the loaded tree is reported; a failed load is the command's error here, not a
  // field of the answer.
  auto tree = load_workspace_items(cell);
  if (!tree) return fail(tree.error().context("Workspace Loading Error: "));
  return shell::answer("Workspaces geladen: " + std::to_string(tree->size()) + " Workspaces");
}

}  // namespace halvo::config
