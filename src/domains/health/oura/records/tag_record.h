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
      std::make_tuple(field("id", &T::id), field("tag_type_code", &T::tag_type_code), field("start_time", &T::start_time),
                      field("end_time", &T::end_time), oura::date_field("start_day", &T::start_day),
                      oura::date_field("end_day", &T::end_day), field("comment", &T::comment),
                      field("custom_name", &T::custom_name));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::EnhancedTagRecord);
