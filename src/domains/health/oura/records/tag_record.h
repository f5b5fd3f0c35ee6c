#pragma once
// One tag of the wearer.
#include "domains/health/oura/records/time_forms.h"

namespace halvo::oura {

struct EnhancedTagRecord {
  Text id;
  Text tag_type_code;
  Text start_time;  // kept as received
  Text end_time;    // kept as received
  Day start_day;
  Day end_day;
  Text comment;
  Text custom_name;
  friend bool operator==(const EnhancedTagRecord&, const EnhancedTagRecord&) = default;
};

}  // namespace halvo::oura

template <>
struct halvo::json::Record<halvo::oura::EnhancedTagRecord> {
  using T = halvo::oura::EnhancedTagRecord;
  static constexpr std::string_view name = "EnhancedTagRecord";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(T, id), HALVO_FIELD(T, tag_type_code), HALVO_FIELD(T, start_time),
                      HALVO_FIELD(T, end_time), oura::date_field("start_day", &T::start_day),
                      oura::date_field("end_day", &T::end_day), HALVO_FIELD(T, comment),
                      HALVO_FIELD(T, custom_name));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::EnhancedTagRecord);
