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
      std::make_tuple(field("id", &T::id), field("activity", &T::activity), field("calories", &T::calories),
                      oura::date_field("day", &T::day), field("distance", &T::distance), field("end_datetime", &T::end_datetime),
                      field("intensity", &T::intensity), field("label", &T::label), field("source", &T::source),
                      field("start_datetime", &T::start_datetime));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::WorkoutRecord);
