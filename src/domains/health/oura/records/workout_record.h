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

template <>
struct halvo::json::Record<halvo::oura::WorkoutRecord> {
  using T = halvo::oura::WorkoutRecord;
  static constexpr std::string_view name = "WorkoutRecord";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(T, id), HALVO_FIELD(T, activity), HALVO_FIELD(T, calories),
                      oura::date_field("day", &T::day), HALVO_FIELD(T, distance), HALVO_FIELD(T, end_datetime),
                      HALVO_FIELD(T, intensity), HALVO_FIELD(T, label), HALVO_FIELD(T, source),
                      HALVO_FIELD(T, start_datetime));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::WorkoutRecord);
