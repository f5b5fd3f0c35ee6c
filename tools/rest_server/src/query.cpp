/*
 * Translates the query string of a REST request into pieces of a PostgreSQL statement: column
 * list, filters and sort order. Filter values and JSON keys become numbered parameters, while
 * column names must exist in the table and are quoted. The pieces of one statement have to share
 * one SqlBuilder, because its parameter list decides the $n numbers and must be sent along with
 * the text. Column expressions refer to the alias _t, which the statement's FROM clause has to
 * define. The first error ends the translation and is returned as a ready answer for the client.
 */
#include "query.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "support/text/text.h"

namespace halvo::rest_server {
namespace {

Answer parse_error(const std::string& message, const std::string& details = "") {
  return api_error(400, "PGRST100", message, details.empty() ? std::nullopt : std::optional<std::string>(details));
}

Answer unknown_column(const Table& t, std::string_view column) {
  return api_error(400, "42703", fmt::format("column {}.{} does not exist", t.name, column));
}

// Strips the quotes only when the text both starts and ends with one; other text comes back
// unchanged. Inside, a backslash gives way to the character after it, so "a\"b" yields a"b, but a
// backslash right before the closing quote is kept.
std::string unquote(std::string_view v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
    std::string out;
    for (std::size_t i = 1; i + 1 < v.size(); ++i) {
      if (v[i] == '\\' && i + 2 < v.size()) ++i;
      out += v[i];
    }
    return out;
  }
  return std::string(v);
}

// PostgreSQL array literal of texts: {"a","b"}.
std::string array_literal(const std::vector<std::string>& items) {
  // Each item is quoted, so commas, braces, empty strings and the word NULL stay plain text. No
  // items give {}, which matches no row under = ANY.
  std::string out = "{";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += '"';
    for (char c : items[i]) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "}";
}

// Text PostgreSQL cannot take as text: a NUL byte or invalid UTF-8. Refused
// up front, so a bound value is never cut short at a NUL.
std::optional<Answer> not_text(std::string_view value) {
  if (value.find('\0') == std::string_view::npos && text::is_valid_utf8(value)) return std::nullopt;
  return api_error(400, "22021", "invalid byte sequence for encoding \"UTF8\"",
                   std::string(value.find('\0') != std::string_view::npos ? "the value holds a NUL byte (0x00)"
                                                                           : "the value is not valid UTF-8"));
}

// One condition "op.value" (optionally "not.op.value") on `expr`.
Fragment condition(const std::string& expr, std::string_view opvalue, SqlBuilder& sql) {
  if (auto bad = not_text(opvalue)) return std::unexpected(*bad);
  bool negate = false;
  // One leading "not." is taken off here and applied at the end: not.eq.5 on age becomes NOT
  // (_t."age" = $1).
  if (opvalue.rfind("not.", 0) == 0) {
    negate = true;
    opvalue.remove_prefix(4);
  }
  const auto dot = opvalue.find('.');
  if (dot == std::string_view::npos) {
    return std::unexpected(parse_error("\"failed to parse filter (" + std::string(opvalue) + ")\"",
                                       "unexpected end of input expecting operator"));
  }
  const std::string op(opvalue.substr(0, dot));
  // Only the first dot separates operator and value, so eq.1.5 compares with 1.5.
  const std::string value = unquote(opvalue.substr(dot + 1));
  std::string cond;
  static const std::vector<std::pair<std::string, std::string>> kCompare = {
      {"eq", "="}, {"neq", "<>"}, {"gt", ">"}, {"gte", ">="}, {"lt", "<"}, {"lte", "<="}};
  auto cmp = std::find_if(kCompare.begin(), kCompare.end(), [&](const auto& p) { return p.first == op; });
  if (cmp != kCompare.end()) {
    // The placeholder has no cast, which leaves PostgreSQL to infer its type from the expression
    // on the other side.
    cond = fmt::format("{} {} {}", expr, cmp->second, sql.bind(value));
  } else if (op == "like" || op == "ilike") {
    std::string pattern = value;
    std::replace(pattern.begin(), pattern.end(), '*', '%');
    // The cast to text lets patterns run on columns that are not text. Besides the translated *, a
    // % or _ in the value still acts as a wildcard.
    cond = fmt::format("({})::text {} {}", expr, op == "like" ? "LIKE" : "ILIKE", sql.bind(pattern));
  } else if (op == "is") {
    // IS takes keywords, not parameters, so the value is matched against a fixed list, ignoring
    // case, and the SQL word is written out.
    std::string v;
    for (char c : value) v += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (v == "null") {
      cond = expr + " IS NULL";
    } else if (v == "true") {
      cond = expr + " IS TRUE";
    } else if (v == "false") {
      cond = expr + " IS FALSE";
    } else if (v == "unknown") {
      cond = expr + " IS UNKNOWN";
    } else {
      return std::unexpected(parse_error("\"failed to parse filter (is." + value + ")\"",
                                         "unexpected \"" + value + "\" expecting null or trilean value"));
    }
  } else if (op == "in") {
    if (value.size() < 2 || value.front() != '(' || value.back() != ')') {
      return std::unexpected(parse_error("\"failed to parse filter (in." + value + ")\"", "expecting \"(\""));
    }
    std::vector<std::string> items;
    // Splitting comes before unquoting, so a comma inside quotes does not end an item: ("a,b",c)
    // gives the two items a,b and c.
    for (const auto& item : split_top_level(std::string_view(value).substr(1, value.size() - 2))) {
      items.push_back(unquote(item));
    }
    // An array of the expression's own type, as eq compares (timestamptz, numeric, ...).
    cond = fmt::format("{} = ANY({})", expr, sql.bind(array_literal(items)));
  } else {
    return std::unexpected(parse_error("\"failed to parse filter (" + std::string(opvalue) + ")\"",
                                       "unknown operator \"" + op + "\""));
  }
  // The parentheses put the whole condition under NOT. A comparison with NULL stays NULL when
  // negated, so such rows are still left out.
  return negate ? "NOT (" + cond + ")" : cond;
}

// Declared ahead because group() and group_item() call each other to handle nested groups.
Fragment group(const Table& table, bool is_or, std::string_view list, SqlBuilder& sql);

// An element of a logic group: "col.op.value", "not.col.op.value" handled by
// condition(), or a nested "and(...)" / "or(...)" / "not.and(...)".
Fragment group_item(const Table& table, std::string_view item, SqlBuilder& sql) {
  bool negate = false;
  std::string_view rest = item;
  if (rest.rfind("not.", 0) == 0 && (rest.substr(4).rfind("and(", 0) == 0 || rest.substr(4).rfind("or(", 0) == 0)) {
    negate = true;
    rest.remove_prefix(4);
  }
  for (const char* kw : {"and(", "or("}) {
    const std::size_t n = std::char_traits<char>::length(kw);
    if (rest.rfind(kw, 0) == 0 && rest.back() == ')') {
      // The inner list lies between the keyword's parenthesis and the last character:
      // and(a.eq.1,b.eq.2) has 18 characters, so 13 are taken from position 4. group() adds its
      // own parentheses, so NOT can simply be put in front.
      auto g = group(table, kw[0] == 'o', rest.substr(n, rest.size() - n - 1), sql);
      if (!g) return g;
      return negate ? "NOT " + *g : *g;
    }
  }
  const auto dot = item.find('.');
  if (dot == std::string_view::npos) {
    return std::unexpected(parse_error("\"failed to parse logic tree (" + std::string(item) + ")\""));
  }
  // The column ends at the first dot and the rest goes to condition(), so age.not.gt.5 splits into
  // age and not.gt.5.
  auto expr = column_expr(table, item.substr(0, dot), sql);
  if (!expr) return expr;
  return condition(*expr, item.substr(dot + 1), sql);
}

Fragment group(const Table& table, bool is_or, std::string_view list, SqlBuilder& sql) {
  std::vector<std::string> parts;
  for (const auto& item : split_top_level(list)) {
    auto c = group_item(table, item, sql);
    if (!c) return c;
    parts.push_back(*c);
  }
  if (parts.empty()) return std::unexpected(parse_error("\"failed to parse logic tree ()\""));
  std::string out = "(";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += is_or ? " OR " : " AND ";
    out += parts[i];
  }
  return out + ")";
}

// These query keys are not filters, so where_conditions() skips them even when the table has a
// column of that name.
bool is_reserved(const std::string& key) {
  return key == "select" || key == "order" || key == "limit" || key == "offset" || key == "on_conflict" ||
         key == "columns";
}

}  // namespace

bool Table::has(std::string_view column) const {
  return std::find(columns.begin(), columns.end(), column) != columns.end();
}

std::optional<std::string> Table::default_of(std::string_view column) const {
  // The second bound matters because defaults is empty when the catalog's values are unknown,
  // while columns is filled.
  for (std::size_t i = 0; i < columns.size() && i < defaults.size(); ++i) {
    if (columns[i] == column) return defaults[i];
  }
  return std::nullopt;
}

std::string Table::qualified() const { return "public." + quote_ident(name); }

std::string SqlBuilder::bind(std::string value) {
  params.emplace_back(std::move(value));
  // The size after appending is the position counted from one, as PostgreSQL numbers its
  // placeholders: the first value is $1.
  return "$" + std::to_string(params.size());
}

std::string quote_ident(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    // A quote inside a name is doubled, so a"b becomes "a""b" and does not end the identifier
    // early.
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::vector<std::pair<std::string, std::string>> parse_query(std::string_view raw) {
  return text::decode_pairs(raw, text::form_decode_bytes);
}

// Quotes and backslashes stay in the parts, so callers unquote them afterwards. Empty text gives
// no parts, but a trailing comma gives an empty last one: "a," yields "a" and "".
std::vector<std::string> split_top_level(std::string_view text) {
  std::vector<std::string> out;
  std::string cur;
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      cur += c;
      // The escaped character is copied along with its backslash, so \" does not close the quoted
      // stretch.
      if (c == '\\' && i + 1 < text.size()) {
        cur += text[++i];
      } else if (c == '"') {
        quoted = false;
      }
      continue;
    }
    if (c == '"') quoted = true;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty() || !out.empty()) out.push_back(cur);
  return out;
}

Fragment column_expr(const Table& table, std::string_view column_text, SqlBuilder& sql, std::string* alias) {
  const auto arrow = column_text.find("->");
  const std::string_view column = column_text.substr(0, arrow);
  if (auto bad = not_text(column_text)) return std::unexpected(*bad);
  if (column.empty()) return std::unexpected(parse_error("\"failed to parse column (" + std::string(column_text) + ")\""));
  if (!table.has(column)) return std::unexpected(unknown_column(table, column));
  std::string expr = "_t." + quote_ident(column);
  std::string name(column);
  std::string_view rest = arrow == std::string_view::npos ? std::string_view() : column_text.substr(arrow);
  // Each step wraps the expression built so far. For data->a->>b the first pass gives
  // (_t."data"->$1::text) and the second ((_t."data"->$1::text)->>$2::text), with b as the name.
  // The longer arrow is tested first because -> is also its prefix.
  while (!rest.empty()) {
    std::string op;
    if (rest.rfind("->>", 0) == 0) {
      op = "->>";
    } else if (rest.rfind("->", 0) == 0) {
      op = "->";
    } else {
      return std::unexpected(parse_error("\"failed to parse json path (" + std::string(column_text) + ")\""));
    }
    rest.remove_prefix(op.size());
    const auto next = rest.find("->");
    const std::string key(rest.substr(0, next));
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
    if (key.empty()) return std::unexpected(parse_error("\"failed to parse json path (" + std::string(column_text) + ")\""));
    // Digits, with or without a leading minus, select an array element; other keys select an
    // object field. The cast tells PostgreSQL which form of the operator is meant, which a bare
    // placeholder would leave open.
    const bool index = key.find_first_not_of("0123456789") == std::string::npos ||
                       (key[0] == '-' && key.size() > 1 && key.find_first_not_of("0123456789", 1) == std::string::npos);
    expr = fmt::format("({}{}{}::{})", expr, op, sql.bind(key), index ? "int" : "text");
    name = key;
  }
  if (alias) *alias = name;
  return expr;
}

Fragment where_conditions(const Table& table, const std::vector<std::pair<std::string, std::string>>& query,
                          SqlBuilder& sql) {
  std::vector<std::string> conds;
  // A key may occur more than once and each pair adds a condition: age=gte.18&age=lt.65 becomes
  // _t."age" >= $1 AND _t."age" < $2.
  for (const auto& [key, value] : query) {
    if (is_reserved(key)) continue;
    if (key == "or" || key == "and" || key == "not.or" || key == "not.and") {
      if (value.size() < 2 || value.front() != '(' || value.back() != ')') {
        return std::unexpected(parse_error("\"failed to parse logic tree (" + value + ")\"", "expecting \"(\""));
      }
      // The key is one of four spellings here, and only or and not.or contain "or".
      auto g = group(table, key.find("or") != std::string::npos, std::string_view(value).substr(1, value.size() - 2), sql);
      if (!g) return g;
      conds.push_back(key.rfind("not.", 0) == 0 ? "NOT " + *g : *g);
      continue;
    }
    auto expr = column_expr(table, key, sql);
    if (!expr) return expr;
    auto c = condition(*expr, value, sql);
    if (!c) return c;
    conds.push_back(*c);
  }
  // The joined text has no outer parentheses, so a caller that combines it with OR must add them.
  std::string out;
  for (std::size_t i = 0; i < conds.size(); ++i) {
    if (i) out += " AND ";
    out += conds[i];
  }
  return out;
}

Fragment select_list(const Table& table, std::string_view select, SqlBuilder& sql) {
  if (select.empty() || select == "*") return std::string("_t.*");
  std::vector<std::string> items;
  for (const auto& raw_item : split_top_level(select)) {
    std::string_view item = raw_item;
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item == "*") {
      items.push_back("_t.*");
      continue;
    }
    if (item.find('(') != std::string_view::npos) {
      return std::unexpected(api_error(400, "PGRST200", "resource embedding is not supported by this server"));
    }
    std::string alias;
    std::string_view body = item;
    const auto colon = item.find(':');
    // A single colon ends an alias, a double one starts a cast. For total:price::text the alias is
    // total and the body price::text, giving CAST(_t."price" AS text) AS "total".
    if (colon != std::string_view::npos && item.substr(colon, 2) != "::") {
      alias = std::string(item.substr(0, colon));
      body = item.substr(colon + 1);
    }
    std::string cast;
    const auto cc = body.find("::");
    if (cc != std::string_view::npos) {
      cast = std::string(body.substr(cc + 2));
      body = body.substr(0, cc);
      // A type name cannot be a bound parameter and is written into the statement, so its
      // characters are restricted. Blanks are allowed for names such as double precision.
      const bool plain = !cast.empty() && std::all_of(cast.begin(), cast.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ' ';
      });
      if (!plain) return std::unexpected(parse_error("\"failed to parse select parameter (" + raw_item + ")\""));
    }
    std::string name;
    auto expr = column_expr(table, body, sql, &name);
    if (!expr) return expr;
    std::string e = *expr;
    if (!cast.empty()) e = "CAST(" + e + " AS " + cast + ")";
    // The explicit name gives JSON paths and casts a predictable key in the result: the alias, or
    // else the column or last path key.
    items.push_back(e + " AS " + quote_ident(alias.empty() ? name : alias));
  }
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += items[i];
  }
  return out;
}

Fragment order_clause(const Table& table, std::string_view order, SqlBuilder& sql) {
  if (order.empty()) return std::string();
  std::vector<std::string> terms;
  for (const auto& term : split_top_level(order)) {
    std::string_view t = term;
    std::string dir, nulls;
    // Modifiers are peeled from the right until an unknown word or no dot is left, so dots in a
    // JSON key survive: data->>a.b.desc sorts by data->>a.b. A misspelt modifier stays in the
    // column text and is looked up with it.
    while (true) {
      const auto dot = t.rfind('.');
      if (dot == std::string_view::npos) break;
      const std::string_view mod = t.substr(dot + 1);
      if (mod == "asc" || mod == "desc") {
        dir = mod == "asc" ? " ASC" : " DESC";
      } else if (mod == "nullsfirst" || mod == "nullslast") {
        nulls = mod == "nullsfirst" ? " NULLS FIRST" : " NULLS LAST";
      } else {
        break;
      }
      t = t.substr(0, dot);
    }
    auto expr = column_expr(table, t, sql);
    if (!expr) return expr;
    // SQL wants the direction before the NULLS part, so this order is fixed whichever way the
    // request lists them.
    terms.push_back(*expr + dir + nulls);
  }
  std::string out = "ORDER BY ";
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (i) out += ", ";
    out += terms[i];
  }
  return out;
}

}  // namespace halvo::rest_server
