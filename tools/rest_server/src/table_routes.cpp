#include <cctype>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "query.h"
#include "support/json/json.h"
#include "routes.h"

namespace halvo::rest_server {
namespace {

using Json = nlohmann::json;

struct Prefer {
  bool representation = false;
  bool merge_duplicates = false;
  bool ignore_duplicates = false;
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
    }
  }
  return p;
}

std::expected<Table, Answer> load_table(PgLink& db, const std::string& name) {
  auto cols = db.run(
      "SELECT a.attname::text FROM pg_attribute a "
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
  for (const auto& r : cols.rows) t.columns.push_back(*r[0]);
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

bool all_digits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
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

// Runs `sql` whose first column is the JSON array of the answer rows and whose
// second is their number.
Answer rows_answer(PgLink& db, const std::string& sql, const SqlBuilder& b, int status, bool with_body,
                   bool single_object = false) {
  auto r = db.run(sql, b.params);
  if (!r.ok()) return db_error(*r.error);
  Answer a;
  a.status = status;
  const long n = r.rows.empty() || !r.rows[0][1] ? 0 : std::atol(r.rows[0][1]->c_str());
  if (single_object) {
    if (n != 1) {
      return api_error(406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
                       fmt::format("The result contains {} rows", n));
    }
    a.body = r.rows[0][2].value_or("null");
    a.content_type = "application/vnd.pgrst.object+json; charset=utf-8";
    return a;
  }
  if (with_body) {
    a.body = r.rows.empty() ? "[]" : r.rows[0][0].value_or("[]");
  } else {
    a.content_type.clear();
  }
  return a;
}

std::string answer_select(const std::string& from, const std::string& select_sql) {
  return fmt::format(
      "SELECT coalesce(json_agg(_r), '[]'::json)::text, count(*), (json_agg(_r) -> 0)::text FROM (SELECT {} FROM {}) _r",
      select_sql, from);
}

Answer do_get(PgLink& db, const Exchange& ex, const Table& t, const std::vector<std::pair<std::string, std::string>>& q) {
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
    if (!all_digits(lim)) return api_error(400, "PGRST100", "\"failed to parse limit (" + lim + ")\"");
    limit = std::atol(lim.c_str());
  }
  if (!off.empty()) {
    if (!all_digits(off)) return api_error(400, "PGRST100", "\"failed to parse offset (" + off + ")\"");
    offset = std::atol(off.c_str());
  }
  std::string range = ex.header("Range");
  if (range.rfind("items=", 0) == 0) range.erase(0, 6);
  if (!range.empty()) {
    const auto dash = range.find('-');
    const std::string a = range.substr(0, dash);
    const std::string z = dash == std::string::npos ? std::string() : range.substr(dash + 1);
    if (dash == std::string::npos || !all_digits(a) || (!z.empty() && !all_digits(z)) ||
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
  const bool single = ex.header("Accept").find("application/vnd.pgrst.object+json") != std::string::npos;
  Answer a = rows_answer(db, answer_select(inner, *sel), b, 200, true, single);
  if (a.status == 200 && !single) {
    const long n = static_cast<long>(Json::parse(a.body).size());
    const long start = offset.value_or(0);
    a.headers.emplace_back("Content-Range", n == 0 ? std::string("*/*") : fmt::format("{}-{}/*", start, start + n - 1));
  }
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
  if (body.empty()) {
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
  } else {
    const std::string ph = b.bind(body.dump());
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
  return rows_answer(db, sql, b, 201, prefer.representation);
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
  if (cols.empty()) {
    Answer a;
    a.status = prefer.representation ? 200 : 204;
    a.body = prefer.representation ? "[]" : "";
    if (!prefer.representation) a.content_type.clear();
    return a;
  }
  const std::string ph = b.bind(body->dump());
  std::string update = fmt::format("UPDATE {} AS _t SET {} FROM json_populate_record(NULL::{}, {}::json) AS _s",
                                   t.qualified(), assignments(cols, "_s"), t.qualified(), ph);
  if (!where->empty()) update += " WHERE " + *where;
  update += " RETURNING _t.*";
  auto sel = select_list(t, param(q, "select"), b);
  if (!sel) return sel.error();
  return rows_answer(db, "WITH _w AS (" + update + ") " + answer_select("_w AS _t", *sel), b,
                     prefer.representation ? 200 : 204, prefer.representation);
}

Answer do_delete(PgLink& db, const Table& t, const std::vector<std::pair<std::string, std::string>>& q,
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
                     prefer.representation ? 200 : 204, prefer.representation);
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
  if (ex.method == "GET" || ex.method == "HEAD") return do_get(db, ex, *t, q);
  if (ex.method == "POST") return do_post(db, ex, *t, q, prefer);
  if (ex.method == "PATCH") return do_patch(db, ex, *t, q, prefer);
  if (ex.method == "DELETE") return do_delete(db, *t, q, prefer);
  return api_error(405, "PGRST117", "Unsupported HTTP method: " + ex.method);
}

}  // namespace halvo::rest_server
