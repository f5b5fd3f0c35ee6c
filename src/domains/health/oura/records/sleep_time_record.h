#pragma once
// The sleep-time recommendation of one day with its bedtime window.
#include "domains/health/oura/records/time_forms.h"

namespace halvo::oura {

struct OptimalBedtime {
  Int day_tz;
  Int start_offset;
  Int end_offset;
  friend bool operator==(const OptimalBedtime&, const OptimalBedtime&) = default;
};

struct SleepTimeRecord {
  Text id;
  Day day;
  std::optional<OptimalBedtime> optimal_bedtime;
  Text recommendation;
  Text status;
  friend bool operator==(const SleepTimeRecord&, const SleepTimeRecord&) = default;
};

}  // namespace halvo::oura

template <>
struct halvo::json::Record<halvo::oura::OptimalBedtime> {
  using T = halvo::oura::OptimalBedtime;
  static constexpr std::string_view name = "OptimalBedtime";
  static constexpr auto fields =
      std::make_tuple(field("day_tz", &T::day_tz), field("start_offset", &T::start_offset), field("end_offset", &T::end_offset));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::OptimalBedtime);

template <>
struct halvo::json::Record<halvo::oura::SleepTimeRecord> {
  using T = halvo::oura::SleepTimeRecord;
  static constexpr std::string_view name = "SleepTimeRecord";
  static constexpr auto fields =
      std::make_tuple(field("id", &T::id), oura::date_field("day", &T::day), field("optimal_bedtime", &T::optimal_bedtime),
                      field("recommendation", &T::recommendation), field("status", &T::status));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::SleepTimeRecord);
