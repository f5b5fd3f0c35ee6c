#pragma once
// One workout.
#include "domains/health/oura/records/time_forms.h"

namespace halvo::oura {

struct WorkoutRecord {
  Text id;
  Text activity;
  Double calories;
  Day day;
  Single distance;
  Text end_datetime;  // kept as received
  Text intensity;
  Text label;
  Text source;
  Text start_datetime;  // kept as received
  friend bool operator==(const WorkoutRecord&, const WorkoutRecord&) = default;
};

}  // namespace halvo::oura

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, WorkoutRecord, HALVO_FIELDS(id, activity, calories),
                            oura::date_field("day", &C::day),
                            HALVO_FIELDS(distance, end_datetime, intensity, label, source, start_datetime));
