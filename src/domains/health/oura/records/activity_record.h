#pragma once
// One day of activity with its contributors and its MET series.
#include "domains/health/oura/records/sample_series.h"

namespace halvo::oura {

struct ActivityContributors {
  Int meet_daily_targets;
  Int move_every_hour;
  Int recovery_time;
  Int stay_active;
  Int training_frequency;
  Int training_volume;
  friend bool operator==(const ActivityContributors&, const ActivityContributors&) = default;
};

struct DailyActivityRecord {
  Text id;
  Text class_5_min;  // kept as received
  Int score;
  Int active_calories;
  Single average_met_minutes;
  std::optional<ActivityContributors> contributors;
  Single equivalent_walking_distance;
  Int high_activity_met_minutes;
  Int high_activity_time;
  Int inactivity_alerts;
  Int low_activity_met_minutes;
  Int low_activity_time;
  Int medium_activity_met_minutes;
  Int medium_activity_time;
  std::optional<ActivityMetData> met;
  Int meters_to_target;
  Int non_wear_time;
  Int resting_time;
  Int sedentary_met_minutes;
  Int sedentary_time;
  Int steps;
  Int target_calories;
  Int target_meters;
  Int total_calories;
  Day day;
  Moment timestamp;
  friend bool operator==(const DailyActivityRecord&, const DailyActivityRecord&) = default;
};

}  // namespace halvo::oura

template <>
struct halvo::json::Record<halvo::oura::ActivityContributors> {
  using T = halvo::oura::ActivityContributors;
  static constexpr std::string_view name = "ActivityContributors";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(T, meet_daily_targets), HALVO_FIELD(T, move_every_hour),
                      HALVO_FIELD(T, recovery_time), HALVO_FIELD(T, stay_active),
                      HALVO_FIELD(T, training_frequency), HALVO_FIELD(T, training_volume));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::ActivityContributors);

template <>
struct halvo::json::Record<halvo::oura::DailyActivityRecord> {
  using T = halvo::oura::DailyActivityRecord;
  static constexpr std::string_view name = "DailyActivityRecord";
  static constexpr auto fields = std::make_tuple(
      HALVO_FIELD(T, id), HALVO_FIELD(T, class_5_min), HALVO_FIELD(T, score),
      HALVO_FIELD(T, active_calories), HALVO_FIELD(T, average_met_minutes),
      HALVO_FIELD(T, contributors), HALVO_FIELD(T, equivalent_walking_distance),
      HALVO_FIELD(T, high_activity_met_minutes), HALVO_FIELD(T, high_activity_time),
      HALVO_FIELD(T, inactivity_alerts), HALVO_FIELD(T, low_activity_met_minutes),
      HALVO_FIELD(T, low_activity_time), HALVO_FIELD(T, medium_activity_met_minutes),
      HALVO_FIELD(T, medium_activity_time), HALVO_FIELD(T, met),
      HALVO_FIELD(T, meters_to_target), HALVO_FIELD(T, non_wear_time),
      HALVO_FIELD(T, resting_time), HALVO_FIELD(T, sedentary_met_minutes),
      HALVO_FIELD(T, sedentary_time), HALVO_FIELD(T, steps), HALVO_FIELD(T, target_calories),
      HALVO_FIELD(T, target_meters), HALVO_FIELD(T, total_calories),
      oura::date_field("day", &T::day), oura::datetime_field("timestamp", &T::timestamp));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::DailyActivityRecord);
