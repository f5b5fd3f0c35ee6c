/*
 * Holds the conversions the task records share: deadlines between JSON and dates, and a
 * float-to-integer conversion defined for every input. The two deadline functions serve as the
 * read and write hooks of the deadline field.
 */
#include "domains/productivity/timehalvo/kanban/task.h"

#include <cmath>
#include <limits>

#include "support/result.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::kanban {

Result<std::optional<time::Date>> read_deadline(const json::Value& v) {
  if (v.is_null()) return std::optional<time::Date>();
  if (!v.is_string()) return fail(json::invalid_type_text(v, "a string"));
  HALVO_ASSIGN_OR_RETURN(auto d, time::parse_date(v.get_ref<const std::string&>(), "%Y-%m-%d"));
  return std::optional<time::Date>(d);
}

json::Value deadline_value(const std::optional<time::Date>& d) {
  if (!d) return json::Value();
  return json::Value(time::format_date(*d));
}

std::int64_t saturating_i64(double x) {
  using L = std::numeric_limits<std::int64_t>;
  // NaN fails both range tests below, and casting it would be undefined behaviour.
  if (std::isnan(x)) return 0;
  // 2^63 is exact as a double; every double below it (and at or above -2^63) converts.
  if (x >= 9223372036854775808.0) return L::max();
  // Strictly less, because -2^63 itself fits the type and can go through the cast.
  if (x < -9223372036854775808.0) return L::min();
  return static_cast<std::int64_t>(x);
}

}  // namespace halvo::kanban

HALVO_JSON_RECORD_INSTANCE(halvo::kanban::TopTaskInput);
HALVO_JSON_RECORD_INSTANCE(halvo::kanban::GroupedTaskInput);
HALVO_JSON_RECORD_INSTANCE(halvo::kanban::MatchTaskInput);
