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
      field("id", &T::id), field("average_breath", &T::average_breath), field("average_heart_rate", &T::average_heart_rate),
      field("average_hrv", &T::average_hrv), field("awake_time", &T::awake_time), field("bedtime_end", &T::bedtime_end),
      field("bedtime_start", &T::bedtime_start), oura::date_field("day", &T::day),
      field("deep_sleep_duration", &T::deep_sleep_duration), field("efficiency", &T::efficiency),
      field("heart_rate", &T::heart_rate), field("hrv", &T::hrv), field("latency", &T::latency),
      field("light_sleep_duration", &T::light_sleep_duration), field("low_battery_alert", &T::low_battery_alert),
      field("lowest_heart_rate", &T::lowest_heart_rate), field("movement_30_sec", &T::movement_30_sec),
      field("period", &T::period), field("readiness", &T::readiness),
      field("readiness_score_delta", &T::readiness_score_delta), field("rem_sleep_duration", &T::rem_sleep_duration),
      field("restless_periods", &T::restless_periods), field("sleep_phase_5_min", &T::sleep_phase_5_min),
      field("sleep_score_delta", &T::sleep_score_delta), field("sleep_algorithm_version", &T::sleep_algorithm_version),
      field("time_in_bed", &T::time_in_bed), field("total_sleep_duration", &T::total_sleep_duration),
      field("sleep_type", &T::sleep_type).fallback("type"));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::FullSleepRecord);
