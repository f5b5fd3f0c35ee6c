/*
 * Reads a nullable date out of a database row and writes an optional date as JSON, both in the
 * "%Y-%m-%d" form.
 */
#include "domains/productivity/timehalvo/gaps/date_columns.h"

#include "support/result.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::gaps {

// A date column that may be NULL.
Result<std::optional<time::Date>> opt_date(const db::Row& row, std::string_view column) {
  HALVO_ASSIGN_OR_RETURN(auto text, row.opt_text(column));
  // SQL NULL is a successful, empty result; text that does not parse is an error naming the
  // column.
  if (!text) return std::optional<time::Date>{};
  auto d = time::parse_date(*text, "%Y-%m-%d");
  if (!d) return fail(d.error().context("error occurred while decoding column \"" + std::string(column) + "\": "));
  return std::optional<time::Date>(*d);
}

json::Value date_or_null(const std::optional<time::Date>& d) {
  return d ? json::Value(time::format_date(*d)) : json::Value(nullptr);
}

}  // namespace halvo::gaps
