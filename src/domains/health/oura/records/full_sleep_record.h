#pragma once
// One sleep period. The service names the kind of sleep `type` (`long_sleep`, `late_nap`, …);
// it is read from there where `sleep_type`, the key it is stored and written under, is absent
// or null. A record that gives both keys keeps the value of `sleep_type`.
#include "domains/health/oura/records/sample_series.h"
#include "domains/health/oura/records/score_records.h"

namespace halvo::oura {

struct FullSleepRecord {
  Text id;
  Single average_breath;
  Single average_heart_rate;
  Single average_hrv;
  Int awake_time;
  Text bedtime_end;    // kept as received
  Text bedtime_start;  // kept as received
  Day day;
  Int deep_sleep_duration;
  Int efficiency;
  std::optional<MeasurementSet> heart_rate;
  std::optional<MeasurementSet> hrv;
  Int latency;
  Int light_sleep_duration;
  Flag low_battery_alert;
  Single lowest_heart_rate;
  Text movement_30_sec;
  Int period;
  std::optional<ReadinessSnapshot> readiness;
  Int readiness_score_delta;
  Int rem_sleep_duration;
  Int restless_periods;
  Text sleep_phase_5_min;
  Int sleep_score_delta;
  Text sleep_algorithm_version;
  Int time_in_bed;
  Int total_sleep_duration;
  Text sleep_type;
  friend bool operator==(const FullSleepRecord&, const FullSleepRecord&) = default;
};

}  // namespace halvo::oura

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, FullSleepRecord,
                            HALVO_FIELDS(id, average_breath, average_heart_rate, average_hrv, awake_time, bedtime_end,
                                         bedtime_start),
                            oura::date_field("day", &C::day),
                            HALVO_FIELDS(deep_sleep_duration, efficiency, heart_rate, hrv, latency,
                                         light_sleep_duration, low_battery_alert, lowest_heart_rate, movement_30_sec,
                                         period, readiness, readiness_score_delta, rem_sleep_duration, restless_periods,
                                         sleep_phase_5_min, sleep_score_delta, sleep_algorithm_version, time_in_bed,
                                         total_sleep_duration),
                            field("sleep_type", &C::sleep_type).fallback("type"));
