#pragma once
// Statement parameters and result rows of the database pool. Values travel in
// PostgreSQL's text form; sessions use DateStyle "ISO, MDY" and TimeZone UTC,
// so timestamps read as "2024-03-01 08:15:00.25+00", dates as "2024-03-01",
// booleans as "t"/"f", json/jsonb as JSON text.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json/value.h"
#include "support/result.h"

namespace halvo::db {

// "no rows returned by a query that expected to return at least one row"
extern const char* const kNoRowsText;

// The type of a jsonb parameter.
inline constexpr unsigned kJsonbOid = 3802;

// One bound parameter ($1, $2, ...): its text form or NULL, and optionally a
// type (0 lets the server infer it from the statement).
struct Param {
  std::optional<std::string> text;
  unsigned type_oid = 0;

  Param() = default;  // NULL
  Param(std::nullopt_t) {}
  Param(std::string v) : text(std::move(v)) {}
  Param(std::string_view v) : text(std::string(v)) {}
  Param(const char* v) : text(std::string(v)) {}
  Param(const std::optional<std::string>& v) : text(v) {}
  Param(bool v) : text(v ? "true" : "false"), type_oid(16) {}
  Param(int v) : text(std::to_string(v)), type_oid(23) {}
  Param(long v) : text(std::to_string(v)), type_oid(20) {}
  Param(long long v) : text(std::to_string(v)), type_oid(20) {}
  Param(double v);  // float8, shortest round-trip text
  // jsonb, written compactly by the JSON layer.
  static Param json(const json::Value& value);
  static Param json(const json::OrderedValue& value);
  // For other types, pass the text and cast in the statement ($1::date).
};

using Params = std::vector<Param>;

struct Columns {
  std::vector<std::string> names;
  std::vector<unsigned> type_oids;
  // Index of a column, or -1.
  int find(std::string_view name) const;
};

class Row {
 public:
  Row(std::shared_ptr<const Columns> columns, std::vector<std::optional<std::string>> values);

  std::size_t size() const { return values_.size(); }
  const Columns& columns() const { return *columns_; }

  bool is_null(std::string_view column) const;
  // The raw text form; nullopt for NULL or an unknown column.
  std::optional<std::string_view> raw(std::string_view column) const;
  std::optional<std::string_view> raw(std::size_t index) const;

  // Typed readers. Errors: "no column found for name: x",
  // "error occurred while decoding column \"x\": unexpected null", or a
  // mismatched-type text. The opt_ forms read NULL as nullopt.
  Result<std::string> text(std::string_view column) const;
  Result<std::optional<std::string>> opt_text(std::string_view column) const;
  Result<std::int64_t> i64(std::string_view column) const;
  Result<std::optional<std::int64_t>> opt_i64(std::string_view column) const;
  Result<double> f64(std::string_view column) const;
  Result<std::optional<double>> opt_f64(std::string_view column) const;
  Result<bool> boolean(std::string_view column) const;
  Result<std::optional<bool>> opt_boolean(std::string_view column) const;
  // json/jsonb columns (any column whose text is JSON).
  Result<json::Value> json(std::string_view column) const;
  Result<std::optional<json::Value>> opt_json(std::string_view column) const;

 private:
  Result<std::optional<std::string_view>> cell(std::string_view column) const;

  std::shared_ptr<const Columns> columns_;
  std::vector<std::optional<std::string>> values_;
};

struct Rows {
  std::shared_ptr<const Columns> columns = std::make_shared<Columns>();
  std::vector<Row> rows;
  long affected = 0;  // rows touched by INSERT / UPDATE / DELETE

  bool empty() const { return rows.empty(); }
  std::size_t size() const { return rows.size(); }
  const Row& operator[](std::size_t i) const { return rows[i]; }
  auto begin() const { return rows.begin(); }
  auto end() const { return rows.end(); }
};

}  // namespace halvo::db
