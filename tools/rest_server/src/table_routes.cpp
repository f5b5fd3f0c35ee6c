#include <cctype>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "query.h"
#include "support/json/json.h"
#include "routes.h"
#include "support/text/text.h"

namespace halvo::rest_server {
namespace {

using Json = json::Value;

struct Prefer {
  bool representation = false;
  bool merge_duplicates = false;
  bool ignore_duplicates = false;
  bool count = false;            // count=exact (planned and estimated count exactly here)
  bool missing_default = false;  // missing=default: keys left out take the column default
};

Prefer read_prefer(const Exchange& ex) {
  Prefer p;
  for (const auto& [k, v] : ex.headers) {
    if (!iequals(k, "Prefer")) continue;
    for (auto token : split_top_level(v)) {
      while (!token.empty() && token.front() == ' ') token.erase(0, 1);
      while (!token.empty() && token.back() == ' ') token.pop_back();
      if (token == "return=representation") p.representation = true;
      if (token == "return=minimal") p.representation = false;
      if (token == "resolution=merge-duplicates") p.merge_duplicates = true;
      if (token == "resolution=ignore-duplicates") p.ignore_duplicates = true;
      if (token == "count=exact" || token == "count=planned" || token == "count=estimated") p.count = true;
      if (token == "missing=default") p.missing_default = true;
      if (token == "missing=null") p.missing_default = false;
    }
  }
  return p;
}

std::expected<Table, Answer> load_table(PgLink& db, const std::string& name) {
  auto cols = db.run(
      "SELECT a.attname::text, format_type(a.atttypid, a.atttypmod), "
      "  CASE WHEN a.attidentity <> '' "
      "       THEN format('nextval(%L::regclass)', pg_get_serial_sequence(a.attrelid::regclass::text, a.attname)) "
      "       WHEN a.attgenerated = '' THEN pg_get_expr(d.adbin, d.adrelid) END "
      "FROM pg_attribute a LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
      "WHERE a.attrelid = to_regclass(format('public.%I', $1::text)) AND a.attnum > 0 AND NOT a.attisdropped "
      "ORDER BY a.attnum",
      {name});
  if (!cols.ok()) return std::unexpected(db_error(*cols.error));
  if (cols.rows.empty()) {
    return std::unexpected(api_error(404, "PGRST205",
                                     fmt::format("Could not find the table 'public.{}' in the schema cache", name)));
  }
  Table t;
  t.name = name;
  for (const auto& r : cols.rows) {
    t.columns.push_back(*r[0]);
    t.types.push_back(r[1].value_or(""));
    t.defaults.push_back(r[2]);
  }
  auto pk = db.run(
      "SELECT a.attname::text FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = ANY(i.indkey) "
      "WHERE i.indrelid = to_regclass(format('public.%I', $1::text)) AND i.indisprimary ORDER BY a.attnum",
      {name});
  if (pk.ok()) {
    for (const auto& r : pk.rows) t.primary_key.push_back(*r[0]);
  }
  return t;
}

std::string param(const std::vector<std::pair<std::string, std::string>>& q, const std::string& key) {
  for (const auto& [k, v] : q) {
    if (k == key) return v;
  }
  return {};
}

Answer unknown_body_column(const Table& t, const std::string& column) {
  return api_error(400, "PGRST204",
                   fmt::format("Could not find the '{}' column of '{}' in the schema cache", column, t.name));
}

std::expected<std::vector<std::string>, Answer> column_list(const Table& t, const std::string& text) {
  std::vector<std::string> out;
  for (auto c : split_top_level(text)) {
    while (!c.empty() && c.front() == ' ') c.erase(0, 1);
    while (!c.empty() && c.back() == ' ') c.pop_back();
    if (c.size() >= 2 && c.front() == '"' && c.back() == '"') c = c.substr(1, c.size() - 2);
    if (!t.has(c)) return std::unexpected(unknown_body_column(t, c));
    out.push_back(c);
  }
  return out;
}

std::string joined_idents(const std::vector<std::string>& cols, const std::string& prefix = "") {
  std::string out;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (i) out += ", ";
    out += prefix + quote_ident(cols[i]);
  }
  return out;
}

// "a" = source."a", "b" = source."b"
std::string assignments(const std::vector<std::string>& cols, const std::string& source) {
  std::string out;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (i) out += ", ";
    out += quote_ident(cols[i]) + " = " + source + "." + quote_ident(cols[i]);
  }
  return out;
}

// How the rows of a statement are answered.
struct Shape {
  int status = 200;
  bool with_body = true;
  bool single_object = false;  // Accept: application/vnd.pgrst.object+json: exactly one row, else 406 and rolled back
  bool count = false;          // Content-Range with the number of rows affected
};

Answer not_one_row(long n) {
  return api_error(406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
                   fmt::format("The result contains {} rows", n));
}

long row_count(const PgRows& r) { return r.rows.empty() || !r.rows[0][1] ? 0 : std::atol(r.rows[0][1]->c_str()); }

// Runs `sql` (built by answer_select) whose first column is the JSON array
// of the answer rows and whose second is their number.
Answer rows_answer(PgLink& db, const std::string& sql, const SqlBuilder& b, const Shape& shape) {
  auto r = shape.single_object ? db.run_kept(sql, b.params, [](const PgRows& rows) { return row_count(rows) == 1; })
                               : db.run(sql, b.params);
  if (!r.ok()) return db_error(*r.error);
  const long n = row_count(r);
  if (shape.single_object && n != 1) return not_one_row(n);
  Answer a;
  a.status = shape.status;
  if (shape.count) a.headers.emplace_back("Content-Range", n == 0 ? std::string("*/0") : fmt::format("0-{}/{}", n - 1, n));
  if (!shape.with_body) {
    a.content_type.clear();
    return a;
  }
  std::string rows = r.rows.empty() || !r.rows[0][0] ? std::string("[]") : std::move(*r.rows[0][0]);
  if (shape.single_object) {
    a.body = rows.substr(1, rows.size() - 2);  // the one element of "[...]"
    a.content_type = "application/vnd.pgrst.object+json; charset=utf-8";
  } else {
    a.body = std::move(rows);
  }
  return a;
}

// The rows of `from` as one JSON array and their number, aggregated once.
std::string answer_select(const std::string& from, const std::string& select_sql) {
  return fmt::format("SELECT coalesce(json_agg(_r), '[]'::json)::text, count(*) FROM (SELECT {} FROM {}) _r",
                     select_sql, from);
}

bool wants_object(const Exchange& ex) {
  return ex.header("Accept").find("application/vnd.pgrst.object+json") != std::string::npos;
}

Answer do_get(PgLink& db, const Exchange& ex, const Table& t, const std::vector<std::pair<std::string, std::string>>& q,
              const Prefer& prefer) {
  SqlBuilder b;
  auto sel = select_list(t, param(q, "select"), b);
  if (!sel) return sel.error();
  auto where = where_conditions(t, q, b);
  if (!where) return where.error();
  auto order = order_clause(t, param(q, "order"), b);
  if (!order) return order.error();

  std::optional<long> limit, offset;
  const std::string lim = param(q, "limit"), off = param(q, "offset");
  if (!lim.empty()) {
    if (!text::is_digits(lim)) return api_error(400, "PGRST100", "\"failed to parse limit (" + lim + ")\"");
    limit = std::atol(lim.c_str());
  }
  if (!off.empty()) {
    if (!text::is_digits(off)) return api_error(400, "PGRST100", "\"failed to parse offset (" + off + ")\"");
    offset = std::atol(off.c_str());
  }
  std::string range = ex.header("Range");
  if (range.rfind("items=", 0) == 0) range.erase(0, 6);
  if (!range.empty()) {
    const auto dash = range.find('-');
    const std::string a = range.substr(0, dash);
    const std::string z = dash == std::string::npos ? std::string() : range.substr(dash + 1);
    if (dash == std::string::npos || !text::is_digits(a) || (!z.empty() && !text::is_digits(z)) ||
        (!z.empty() && std::atol(z.c_str()) < std::atol(a.c_str()))) {
      return api_error(416, "PGRST103", "Requested range not satisfiable");
    }
    const long start = std::atol(a.c_str());
    offset = offset.value_or(0) + start;
    if (!z.empty()) {
      const long n = std::atol(z.c_str()) - start + 1;
      limit = limit ? std::min(*limit, n) : n;
    }
  }

  std::string inner = fmt::format("{} AS _t", t.qualified());
  if (!where->empty()) inner += " WHERE " + *where;
  if (!order->empty()) inner += " " + *order;
  if (limit) inner += fmt::format(" LIMIT {}", *limit);
  if (offset) inner += fmt::format(" OFFSET {}", *offset);
  const bool single = wants_object(ex);
  auto r = db.run(answer_select(inner, *sel), b.params);
  if (!r.ok()) return db_error(*r.error);
  const long n = row_count(r);
  if (single && n != 1) return not_one_row(n);

  // The total of the filtered rows, without range, limit and offset.
  std::optional<long> total;
  if (prefer.count && !single) {
    SqlBuilder cb;
    auto cwhere = where_conditions(t, q, cb);
    if (!cwhere) return cwhere.error();
    std::string count_sql = fmt::format("SELECT count(*) FROM {} AS _t", t.qualified());
    if (!cwhere->empty()) count_sql += " WHERE " + *cwhere;
    auto c = db.run(count_sql, cb.params);
    if (!c.ok()) return db_error(*c.error);
    total = c.rows.empty() || !c.rows[0][0] ? 0 : std::atol(c.rows[0][0]->c_str());
  }
  const long start = offset.value_or(0);
  const std::string total_text = total ? std::to_string(*total) : "*";
  if (total && start > *total) {
    Answer a = api_error(416, "PGRST103", "Requested range not satisfiable",
                         fmt::format("An offset of {} was requested, but there are only {} rows.", start, *total));
    a.headers.emplace_back("Content-Range", "*/" + total_text);
    return a;
  }
  Answer a;
  a.status = total && n < *total ? 206 : 200;
  std::string rows = r.rows.empty() || !r.rows[0][0] ? std::string("[]") : std::move(*r.rows[0][0]);
  if (single) {
    a.body = rows.substr(1, rows.size() - 2);
    a.content_type = "application/vnd.pgrst.object+json; charset=utf-8";
    return a;
  }
  a.body = std::move(rows);
  a.headers.emplace_back("Content-Range",
                         n == 0 ? "*/" + total_text : fmt::format("{}-{}/{}", start, start + n - 1, total_text));
  return a;
}

Answer invalid_body(const std::string& why) { return api_error(400, "PGRST102", why); }

// The request body as JSON, read through the JSON layer with its nesting
// limit; none when it is empty, no JSON or nested too deeply.
std::optional<Json> json_body(const Exchange& ex) {
  auto v = json::parse(ex.body);
  if (!v) return std::nullopt;
  return std::move(*v);
}

Answer do_post(PgLink& db, const Exchange& ex, const Table& t, const std::vector<std::pair<std::string, std::string>>& q,
               const Prefer& prefer) {
  auto parsed = json_body(ex);
  if (!parsed) return invalid_body("Empty or invalid json");
  Json body = std::move(*parsed);
  if (body.is_object()) body = Json::array({body});
  if (!body.is_array()) return invalid_body("Empty or invalid json");
  for (const auto& row : body) {
    if (!row.is_object()) return invalid_body("All object keys must match");
  }

  std::vector<std::string> cols;
  const std::string columns_param = param(q, "columns");
  if (!columns_param.empty()) {
    auto c = column_list(t, columns_param);
    if (!c) return c.error();
    cols = *c;
  } else if (!body.empty()) {
    std::set<std::string> first;
    for (auto it = body[0].begin(); it != body[0].end(); ++it) first.insert(it.key());
    for (const auto& row : body) {
      std::set<std::string> keys;
      for (auto it = row.begin(); it != row.end(); ++it) keys.insert(it.key());
      if (keys != first) return invalid_body("All object keys must match");
    }
    for (const auto& k : first) {
      if (!t.has(k)) return unknown_body_column(t, k);
      cols.push_back(k);
    }
  }

  SqlBuilder b;
  const bool single = wants_object(ex);
  if (body.empty()) {
    if (single) return not_one_row(0);
    Answer a;
    a.status = 201;
    if (prefer.representation) {
      a.body = "[]";
    } else {
      a.content_type.clear();
    }
    return a;
  }
  std::string insert;
  if (cols.empty()) {
    if (body.size() != 1) return invalid_body("All object keys must match");
    insert = fmt::format("INSERT INTO {} AS _t DEFAULT VALUES", t.qualified());
  } else if (prefer.missing_default) {
    // Each row on its own: a key it leaves out takes the column's default.
    const std::string ph = b.bind(json::write(body));
    std::string values;
    for (const auto& c : cols) {
      if (!values.empty()) values += ", ";
      const auto def = t.default_of(c);
      values += def ? fmt::format("CASE WHEN _e.v::jsonb ? {} THEN _s.{} ELSE {} END", b.bind(c), quote_ident(c), *def)
                    : "_s." + quote_ident(c);
    }
    insert = fmt::format(
        "INSERT INTO {} AS _t ({}) SELECT {} FROM json_array_elements({}::json) AS _e(v) "
        "CROSS JOIN LATERAL json_populate_record(NULL::{}, _e.v) AS _s",
        t.qualified(), joined_idents(cols), values, ph, t.qualified());
  } else {
    const std::string ph = b.bind(json::write(body));
    insert = fmt::format("INSERT INTO {} AS _t ({}) SELECT {} FROM json_populate_recordset(NULL::{}, {}::json) _s",
                         t.qualified(), joined_idents(cols), joined_idents(cols, "_s."), t.qualified(), ph);
  }

  std::vector<std::string> target;
  const std::string on_conflict = param(q, "on_conflict");
  if (!on_conflict.empty()) {
    auto c = column_list(t, on_conflict);
    if (!c) return c.error();
    target = *c;
  } else {
    target = t.primary_key;
  }
  if (prefer.merge_duplicates && !target.empty() && !cols.empty()) {
    std::vector<std::string> updated;
    for (const auto& c : cols) {
      if (std::find(target.begin(), target.end(), c) == target.end()) updated.push_back(c);
    }
    if (updated.empty()) updated.push_back(target[0]);
    insert += fmt::format(" ON CONFLICT ({}) DO UPDATE SET {}", joined_idents(target), assignments(updated, "EXCLUDED"));
  } else if (prefer.ignore_duplicates) {
    insert += target.empty() ? std::string(" ON CONFLICT DO NOTHING")
                             : fmt::format(" ON CONFLICT ({}) DO NOTHING", joined_idents(target));
  }
  insert += " RETURNING _t.*";

  auto sel = select_list(t, param(q, "select"), b);
  if (!sel) return sel.error();
  const std::string sql = "WITH _w AS (" + insert + ") " + answer_select("_w AS _t", *sel);
  return rows_answer(db, sql, b,
                     {.status = 201, .with_body = prefer.representation, .single_object = single, .count = prefer.count});
}

Answer do_patch(PgLink& db, const Exchange& ex, const Table& t, const std::vector<std::pair<std::string, std::string>>& q,
                const Prefer& prefer) {
  auto body = json_body(ex);
  if (!body || !body->is_object()) return invalid_body("Empty or invalid json");
  std::vector<std::string> cols;
  for (auto it = body->begin(); it != body->end(); ++it) {
    if (!t.has(it.key())) return unknown_body_column(t, it.key());
    cols.push_back(it.key());
  }
  SqlBuilder b;
  auto where = where_conditions(t, q, b);
  if (!where) return where.error();
  const bool single = wants_object(ex);
  if (cols.empty()) {
    if (single) return not_one_row(0);
    Answer a;
    a.status = prefer.representation ? 200 : 204;
    a.body = prefer.representation ? "[]" : "";
    if (!prefer.representation) a.content_type.clear();
    return a;
  }
  const std::string ph = b.bind(json::write(*body));
  std::string update = fmt::format("UPDATE {} AS _t SET {} FROM json_populate_record(NULL::{}, {}::json) AS _s",
                                   t.qualified(), assignments(cols, "_s"), t.qualified(), ph);
  if (!where->empty()) update += " WHERE " + *where;
  update += " RETURNING _t.*";
  auto sel = select_list(t, param(q, "select"), b);
  if (!sel) return sel.error();
  return rows_answer(db, "WITH _w AS (" + update + ") " + answer_select("_w AS _t", *sel), b,
                     {.status = prefer.representation ? 200 : 204,
                      .with_body = prefer.representation,
                      .single_object = single,
                      .count = prefer.count});
}

Answer do_delete(PgLink& db, const Exchange& ex, const Table& t, const std::vector<std::pair<std::string, std::string>>& q,
                 const Prefer& prefer) {
  SqlBuilder b;
  auto where = where_conditions(t, q, b);
  if (!where) return where.error();
  std::string del = fmt::format("DELETE FROM {} AS _t", t.qualified());
  if (!where->empty()) del += " WHERE " + *where;
  del += " RETURNING _t.*";
  auto sel = select_list(t, param(q, "select"), b);
  if (!sel) return sel.error();
  return rows_answer(db, "WITH _w AS (" + del + ") " + answer_select("_w AS _t", *sel), b,
                     {.status = prefer.representation ? 200 : 204,
                      .with_body = prefer.representation,
                      .single_object = wants_object(ex),
                      .count = prefer.count});
}

}  // namespace

Answer handle_table(PgLink& db, const Exchange& ex, const std::string& table) {
  if (table.empty() || table.find('/') != std::string::npos) {
    return api_error(404, "PGRST125", "Invalid path specified in request URL");
  }
  auto t = load_table(db, table);
  if (!t) return t.error();
  const auto q = parse_query(ex.raw_query);
  const Prefer prefer = read_prefer(ex);
  if (ex.method == "GET" || ex.method == "HEAD") return do_get(db, ex, *t, q, prefer);
  if (ex.method == "POST") return do_post(db, ex, *t, q, prefer);
  if (ex.method == "PATCH") return do_patch(db, ex, *t, q, prefer);
  if (ex.method == "DELETE") return do_delete(db, ex, *t, q, prefer);
  return api_error(405, "PGRST117", "Unsupported HTTP method: " + ex.method);
}

}  // namespace halvo::rest_server
