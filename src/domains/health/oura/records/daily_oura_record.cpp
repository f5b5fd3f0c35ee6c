#include "domains/health/oura/records/daily_oura_record.h"

#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::oura {

Result<Date> read_row_date(const json::Value& v) {
  if (!v.is_string()) return fail(json::invalid_type_text(v, "a formatted date string"));
  // Blanks after the date are tolerated; the date parser already skips those before each number.
  std::string_view s = v.get_ref<const std::string&>();
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return time::parse_date(s, "%Y-%m-%d");
}

json::Value row_date_value(const Date& d) { return json::Value(time::format_date(d)); }

Result<Instant> read_row_instant(const json::Value& v) {
  if (!v.is_string()) return fail(json::invalid_type_text(v, "an RFC 3339 formatted date and time string"));
  auto t = time::parse_rfc3339_lenient(v.get_ref<const std::string&>());
  if (!t) return fail(std::move(t.error()));
  return t->instant;
}

json::Value row_instant_value(const Instant& t) { return json::Value(time::to_rfc3339_z(t)); }

}  // namespace halvo::oura
