#include "domains/health/oura/records/daily_oura_record.h"

#include "support/result.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::oura {

Result<Date> read_row_date(const json::Value& v) {
  if (!v.is_string()) return fail(json::invalid_type_text(v, "a formatted date string"));
  // Blanks are tolerated before each number (the date parser skips them), before each dash
  // and at the end (the blanks of the pattern take any run of blanks, none included).
  return time::parse_date(v.get_ref<const std::string&>(), "%Y -%m -%d ");
}

json::Value row_date_value(const Date& d) { return json::Value(time::format_date(d)); }

Result<Instant> read_row_instant(const json::Value& v) {
  if (!v.is_string()) return fail(json::invalid_type_text(v, "an RFC 3339 formatted date and time string"));
  HALVO_ASSIGN_OR_RETURN(auto t, time::parse_rfc3339_lenient(v.get_ref<const std::string&>()));
  return t.instant;
}

json::Value row_instant_value(const Instant& t) { return json::Value(time::to_rfc3339_z(t)); }

}  // namespace halvo::oura
