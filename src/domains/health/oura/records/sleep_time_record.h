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

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, OptimalBedtime, HALVO_FIELDS(day_tz, start_offset, end_offset));

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, SleepTimeRecord, HALVO_FIELDS(id), oura::date_field("day", &C::day),
                            HALVO_FIELDS(optimal_bedtime, recommendation, status));
