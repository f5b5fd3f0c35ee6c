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
      std::make_tuple(field("meet_daily_targets", &T::meet_daily_targets), field("move_every_hour", &T::move_every_hour),
                      field("recovery_time", &T::recovery_time), field("stay_active", &T::stay_active),
                      field("training_frequency", &T::training_frequency), field("training_volume", &T::training_volume));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::ActivityContributors);

template <>
struct halvo::json::Record<halvo::oura::DailyActivityRecord> {
  using T = halvo::oura::DailyActivityRecord;
  static constexpr std::string_view name = "DailyActivityRecord";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id), field("class_5_min", &T::class_5_min), field("score", &T::score),
      field("active_calories", &T::active_calories), field("average_met_minutes", &T::average_met_minutes),
      field("contributors", &T::contributors), field("equivalent_walking_distance", &T::equivalent_walking_distance),
      field("high_activity_met_minutes", &T::high_activity_met_minutes), field("high_activity_time", &T::high_activity_time),
      field("inactivity_alerts", &T::inactivity_alerts), field("low_activity_met_minutes", &T::low_activity_met_minutes),
      field("low_activity_time", &T::low_activity_time), field("medium_activity_met_minutes", &T::medium_activity_met_minutes),
      field("medium_activity_time", &T::medium_activity_time), field("met", &T::met),
      field("meters_to_target", &T::meters_to_target), field("non_wear_time", &T::non_wear_time),
      field("resting_time", &T::resting_time), field("sedentary_met_minutes", &T::sedentary_met_minutes),
      field("sedentary_time", &T::sedentary_time), field("steps", &T::steps), field("target_calories", &T::target_calories),
      field("target_meters", &T::target_meters), field("total_calories", &T::total_calories),
      oura::date_field("day", &T::day), oura::datetime_field("timestamp", &T::timestamp));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::DailyActivityRecord);
