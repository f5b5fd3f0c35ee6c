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

template <>
struct halvo::json::Record<halvo::oura::FullSleepRecord> {
  using T = halvo::oura::FullSleepRecord;
  static constexpr std::string_view name = "FullSleepRecord";
  static constexpr auto fields = std::make_tuple(
      HALVO_FIELD(T, id), HALVO_FIELD(T, average_breath), HALVO_FIELD(T, average_heart_rate),
      HALVO_FIELD(T, average_hrv), HALVO_FIELD(T, awake_time), HALVO_FIELD(T, bedtime_end),
      HALVO_FIELD(T, bedtime_start), oura::date_field("day", &T::day),
      HALVO_FIELD(T, deep_sleep_duration), HALVO_FIELD(T, efficiency),
      HALVO_FIELD(T, heart_rate), HALVO_FIELD(T, hrv), HALVO_FIELD(T, latency),
      HALVO_FIELD(T, light_sleep_duration), HALVO_FIELD(T, low_battery_alert),
      HALVO_FIELD(T, lowest_heart_rate), HALVO_FIELD(T, movement_30_sec),
      HALVO_FIELD(T, period), HALVO_FIELD(T, readiness),
      HALVO_FIELD(T, readiness_score_delta), HALVO_FIELD(T, rem_sleep_duration),
      HALVO_FIELD(T, restless_periods), HALVO_FIELD(T, sleep_phase_5_min),
      HALVO_FIELD(T, sleep_score_delta), HALVO_FIELD(T, sleep_algorithm_version),
      HALVO_FIELD(T, time_in_bed), HALVO_FIELD(T, total_sleep_duration),
      HALVO_FIELD(T, sleep_type).fallback("type"));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::FullSleepRecord);
