#include "domains/health/oura/records/time_forms.h"

#include "support/result.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::oura {

Result<std::optional<Date>> parse_date_value(const json::Value& v) {
  if (v.is_null()) return std::optional<Date>();
  if (!v.is_string()) return fail(json::invalid_type_text(v, "a string"));
  HALVO_ASSIGN_OR_RETURN(auto d, time::parse_date(v.get_ref<const std::string&>(), "%Y-%m-%d"));
  return std::optional<Date>(d);
}

Result<std::optional<Instant>> parse_optional_datetime_value(const json::Value& v) {
  if (v.is_null()) return std::optional<Instant>();
  if (!v.is_string()) return fail(json::invalid_type_text(v, "a string"));
  const auto& s = v.get_ref<const std::string&>();
  if (s.empty()) return std::optional<Instant>();
  HALVO_ASSIGN_OR_RETURN(auto t, time::parse_rfc3339(s));
  return std::optional<Instant>(t.instant);
}

json::Value date_value(const std::optional<Date>& d) {
  if (!d) return json::Value();
  return json::Value(time::format_date(*d));
}

json::Value datetime_value(const std::optional<Instant>& t) {
  if (!t) return json::Value();
  return json::Value(time::to_rfc3339_z(*t));
}

}  // namespace halvo::oura
