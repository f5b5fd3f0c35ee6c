#pragma once
// The daily readiness and sleep scores with their contributors, and the readiness snapshot of a
// sleep period.
#include "domains/health/oura/records/time_forms.h"

namespace halvo::oura {

struct ReadinessContributors {
  Int activity_balance;
  Int body_temperature;
  Int hrv_balance;
  Int previous_day_activity;
  Int previous_night;
  Int recovery_index;
  Int resting_heart_rate;
  Int sleep_balance;
  friend bool operator==(const ReadinessContributors&, const ReadinessContributors&) = default;
};

struct DailyReadinessRecord {
  Text id;
  std::optional<ReadinessContributors> contributors;
  Day day;
  Int score;
  Single temperature_deviation;
  Single temperature_trend_deviation;
  Moment timestamp;
  friend bool operator==(const DailyReadinessRecord&, const DailyReadinessRecord&) = default;
};

struct SleepContributors {
  Int deep_sleep;
  Int efficiency;
  Int latency;
  Int rem_sleep;
  Int restfulness;
  Int timing;
  Int total_sleep;
  friend bool operator==(const SleepContributors&, const SleepContributors&) = default;
};

struct DailySleepRecord {
  Text id;
  std::optional<SleepContributors> contributors;
  Day day;
  Int score;
  Moment timestamp;
  friend bool operator==(const DailySleepRecord&, const DailySleepRecord&) = default;
};

struct ReadinessSnapshot {
  std::optional<ReadinessContributors> contributors;
  Int score;
  Single temperature_deviation;
  Single temperature_trend_deviation;
  friend bool operator==(const ReadinessSnapshot&, const ReadinessSnapshot&) = default;
};

}  // namespace halvo::oura

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, ReadinessContributors,
                            HALVO_FIELDS(activity_balance, body_temperature, hrv_balance, previous_day_activity,
                                         previous_night, recovery_index, resting_heart_rate, sleep_balance));

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, DailyReadinessRecord, HALVO_FIELDS(id, contributors),
                            oura::date_field("day", &C::day),
                            HALVO_FIELDS(score, temperature_deviation, temperature_trend_deviation),
                            oura::datetime_field("timestamp", &C::timestamp));

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, SleepContributors,
                            HALVO_FIELDS(deep_sleep, efficiency, latency, rem_sleep, restfulness, timing, total_sleep));

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, DailySleepRecord, HALVO_FIELDS(id, contributors),
                            oura::date_field("day", &C::day), HALVO_FIELDS(score),
                            oura::datetime_field("timestamp", &C::timestamp));

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, ReadinessSnapshot,
                            HALVO_FIELDS(contributors, score, temperature_deviation, temperature_trend_deviation));
