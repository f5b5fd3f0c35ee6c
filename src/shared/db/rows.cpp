#include "shared/db/rows.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "support/json/json.h"
#include "support/result.h"

namespace halvo::db {

const char* const kNoRowsText = "no rows returned by a query that expected to return at least one row";

Param::Param(double v) : type_oid(701) {
  if (std::isnan(v)) {
    text = "NaN";
  } else if (std::isinf(v)) {
    text = v > 0 ? "Infinity" : "-Infinity";
  } else {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    text = std::string(buf, r.ptr);
  }
}

Param Param::json(const json::Value& value) {
  Param p(halvo::json::write(value));
  p.type_oid = kJsonbOid;
  return p;
}

Param Param::json(const json::OrderedValue& value) {
  Param p(halvo::json::write(value));
  p.type_oid = kJsonbOid;
  return p;
}

int Columns::find(std::string_view name) const {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

Row::Row(std::shared_ptr<const Columns> columns, std::vector<std::optional<std::string>> values)
    : columns_(std::move(columns)), values_(std::move(values)) {}

bool Row::is_null(std::string_view column) const {
  const int i = columns_->find(column);
  return i < 0 || !values_[i];
}

std::optional<std::string_view> Row::raw(std::string_view column) const {
  const int i = columns_->find(column);
  if (i < 0 || !values_[i]) return std::nullopt;
  return std::string_view(*values_[i]);
}

std::optional<std::string_view> Row::raw(std::size_t index) const {
  if (index >= values_.size() || !values_[index]) return std::nullopt;
  return std::string_view(*values_[index]);
}

Result<std::optional<std::string_view>> Row::cell(std::string_view column) const {
  const int i = columns_->find(column);
  if (i < 0) return fail(fmt::format("no column found for name: {}", column));
  if (!values_[i]) return std::optional<std::string_view>();
  return std::optional<std::string_view>(*values_[i]);
}

namespace {

std::string decode_error(std::string_view column, std::string_view cause) {
  return fmt::format("error occurred while decoding column \"{}\": {}", column, cause);
}

template <class T, class F>
Result<T> required(std::string_view column, Result<std::optional<T>> v) {
  HALVO_TRY(v);
  if (!*v) return fail(decode_error(column, "unexpected null; try decoding as an `Option`"));
  return std::move(**v);
}

}  // namespace

Result<std::optional<std::string>> Row::opt_text(std::string_view column) const {
  HALVO_ASSIGN_OR_RETURN(auto c, cell(column));
  if (!c) return std::optional<std::string>();
  return std::optional<std::string>(std::string(*c));
}

Result<std::string> Row::text(std::string_view column) const {
  return required<std::string, void>(column, opt_text(column));
}

Result<std::optional<std::int64_t>> Row::opt_i64(std::string_view column) const {
  HALVO_ASSIGN_OR_RETURN(auto c, cell(column));
  if (!c) return std::optional<std::int64_t>();
  std::int64_t v = 0;
  const auto s = *c;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
    return fail(decode_error(column, fmt::format("not an integer: {}", s)));
  }
  return std::optional<std::int64_t>(v);
}

Result<std::int64_t> Row::i64(std::string_view column) const {
  return required<std::int64_t, void>(column, opt_i64(column));
}

Result<std::optional<double>> Row::opt_f64(std::string_view column) const {
  HALVO_ASSIGN_OR_RETURN(auto c, cell(column));
  if (!c) return std::optional<double>();
  const auto s = *c;
  if (s == "NaN") return std::optional<double>(std::nan(""));
  if (s == "Infinity") return std::optional<double>(HUGE_VAL);
  if (s == "-Infinity") return std::optional<double>(-HUGE_VAL);
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
    return fail(decode_error(column, fmt::format("not a number: {}", s)));
  }
  return std::optional<double>(v);
}

Result<double> Row::f64(std::string_view column) const { return required<double, void>(column, opt_f64(column)); }

Result<std::optional<bool>> Row::opt_boolean(std::string_view column) const {
  HALVO_ASSIGN_OR_RETURN(auto c, cell(column));
  if (!c) return std::optional<bool>();
  const auto s = *c;
  if (s == "t" || s == "true") return std::optional<bool>(true);
  if (s == "f" || s == "false") return std::optional<bool>(false);
  return fail(decode_error(column, fmt::format("not a boolean: {}", s)));
}

Result<bool> Row::boolean(std::string_view column) const {
  return required<bool, void>(column, opt_boolean(column));
}

Result<std::optional<json::Value>> Row::opt_json(std::string_view column) const {
  HALVO_ASSIGN_OR_RETURN(auto c, cell(column));
  if (!c) return std::optional<json::Value>();
  // Through the JSON layer: its nesting limit and its error texts.
  auto value = halvo::json::parse(*c);
  if (!value) return fail(decode_error(column, value.error().text()));
  return std::optional<json::Value>(std::move(*value));
}

Result<json::Value> Row::json(std::string_view column) const {
  return required<json::Value, void>(column, opt_json(column));
}

}  // namespace halvo::db
