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

template <>
struct halvo::json::Record<halvo::oura::ReadinessContributors> {
  using T = halvo::oura::ReadinessContributors;
  static constexpr std::string_view name = "ReadinessContributors";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(T, activity_balance), HALVO_FIELD(T, body_temperature),
                      HALVO_FIELD(T, hrv_balance), HALVO_FIELD(T, previous_day_activity),
                      HALVO_FIELD(T, previous_night), HALVO_FIELD(T, recovery_index),
                      HALVO_FIELD(T, resting_heart_rate), HALVO_FIELD(T, sleep_balance));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::ReadinessContributors);

template <>
struct halvo::json::Record<halvo::oura::DailyReadinessRecord> {
  using T = halvo::oura::DailyReadinessRecord;
  static constexpr std::string_view name = "DailyReadinessRecord";
  static constexpr auto fields = std::make_tuple(
      HALVO_FIELD(T, id), HALVO_FIELD(T, contributors), oura::date_field("day", &T::day),
      HALVO_FIELD(T, score), HALVO_FIELD(T, temperature_deviation),
      HALVO_FIELD(T, temperature_trend_deviation), oura::datetime_field("timestamp", &T::timestamp));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::DailyReadinessRecord);

template <>
struct halvo::json::Record<halvo::oura::SleepContributors> {
  using T = halvo::oura::SleepContributors;
  static constexpr std::string_view name = "SleepContributors";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(T, deep_sleep), HALVO_FIELD(T, efficiency), HALVO_FIELD(T, latency),
                      HALVO_FIELD(T, rem_sleep), HALVO_FIELD(T, restfulness), HALVO_FIELD(T, timing),
                      HALVO_FIELD(T, total_sleep));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::SleepContributors);

template <>
struct halvo::json::Record<halvo::oura::DailySleepRecord> {
  using T = halvo::oura::DailySleepRecord;
  static constexpr std::string_view name = "DailySleepRecord";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(T, id), HALVO_FIELD(T, contributors), oura::date_field("day", &T::day),
                      HALVO_FIELD(T, score), oura::datetime_field("timestamp", &T::timestamp));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::DailySleepRecord);

template <>
struct halvo::json::Record<halvo::oura::ReadinessSnapshot> {
  using T = halvo::oura::ReadinessSnapshot;
  static constexpr std::string_view name = "ReadinessSnapshot";
  static constexpr auto fields = std::make_tuple(HALVO_FIELD(T, contributors), HALVO_FIELD(T, score),
                                                 HALVO_FIELD(T, temperature_deviation),
                                                 HALVO_FIELD(T, temperature_trend_deviation));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::ReadinessSnapshot);
