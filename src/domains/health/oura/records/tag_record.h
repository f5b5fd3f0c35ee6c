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

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, EnhancedTagRecord, HALVO_FIELDS(id, tag_type_code, start_time, end_time),
                            oura::date_field("start_day", &C::start_day), oura::date_field("end_day", &C::end_day),
                            HALVO_FIELDS(comment, custom_name));
