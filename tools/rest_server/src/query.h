#pragma once
// The REST interface's query grammar, turned into SQL fragments whose values
// are bound parameters and whose names were checked against the table.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exchange.h"

namespace halvo::rest_server {

struct Table {
  std::string name;
  std::vector<std::string> columns;
  std::vector<std::string> primary_key;
  // Beside `columns` when known (empty otherwise): the type as format_type
  // writes it and the default expression as the catalog holds it.
  std::vector<std::string> types;
  std::vector<std::optional<std::string>> defaults;
  bool has(std::string_view column) const;
  // The catalog's default of a column; none when it has none or is unknown.
  std::optional<std::string> default_of(std::string_view column) const;
  std::string qualified() const;  // public."name"
};

// Collects bound values; bind() gives the placeholder ($n).
struct SqlBuilder {
  SqlParams params;
  std::string bind(std::string value);
};

using Fragment = std::expected<std::string, Answer>;

// Query pairs in order, decoded ('+' as a blank, %XX).
std::vector<std::pair<std::string, std::string>> parse_query(std::string_view raw);

std::string quote_ident(std::string_view name);

// A column, or a JSON path into one (col->key->>key), as an expression on _t.
// `alias` receives the name the value goes by in answers.
Fragment column_expr(const Table& table, std::string_view column_text, SqlBuilder& sql, std::string* alias = nullptr);

// The filters and or=/and= groups of the query, joined with AND; "" when none.
Fragment where_conditions(const Table& table, const std::vector<std::pair<std::string, std::string>>& query,
                          SqlBuilder& sql);

// select=... ("*" when empty).
Fragment select_list(const Table& table, std::string_view select, SqlBuilder& sql);

// order=... as "ORDER BY ..." ("" when empty).
Fragment order_clause(const Table& table, std::string_view order, SqlBuilder& sql);

// Splits at commas outside parentheses and double quotes.
std::vector<std::string> split_top_level(std::string_view text);

}  // namespace halvo::rest_server
