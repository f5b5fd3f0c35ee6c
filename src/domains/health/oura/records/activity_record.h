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

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, ActivityContributors,
                            HALVO_FIELDS(meet_daily_targets, move_every_hour, recovery_time, stay_active,
                                         training_frequency, training_volume));

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, DailyActivityRecord,
                            HALVO_FIELDS(id, class_5_min, score, active_calories, average_met_minutes, contributors,
                                         equivalent_walking_distance, high_activity_met_minutes, high_activity_time,
                                         inactivity_alerts, low_activity_met_minutes, low_activity_time,
                                         medium_activity_met_minutes, medium_activity_time, met, meters_to_target,
                                         non_wear_time, resting_time, sedentary_met_minutes, sedentary_time, steps,
                                         target_calories, target_meters, total_calories),
                            oura::date_field("day", &C::day), oura::datetime_field("timestamp", &C::timestamp));
