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
      std::make_tuple(field("activity_balance", &T::activity_balance), field("body_temperature", &T::body_temperature),
                      field("hrv_balance", &T::hrv_balance), field("previous_day_activity", &T::previous_day_activity),
                      field("previous_night", &T::previous_night), field("recovery_index", &T::recovery_index),
                      field("resting_heart_rate", &T::resting_heart_rate), field("sleep_balance", &T::sleep_balance));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::ReadinessContributors);

template <>
struct halvo::json::Record<halvo::oura::DailyReadinessRecord> {
  using T = halvo::oura::DailyReadinessRecord;
  static constexpr std::string_view name = "DailyReadinessRecord";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id), field("contributors", &T::contributors), oura::date_field("day", &T::day),
      field("score", &T::score), field("temperature_deviation", &T::temperature_deviation),
      field("temperature_trend_deviation", &T::temperature_trend_deviation), oura::datetime_field("timestamp", &T::timestamp));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::DailyReadinessRecord);

template <>
struct halvo::json::Record<halvo::oura::SleepContributors> {
  using T = halvo::oura::SleepContributors;
  static constexpr std::string_view name = "SleepContributors";
  static constexpr auto fields =
      std::make_tuple(field("deep_sleep", &T::deep_sleep), field("efficiency", &T::efficiency), field("latency", &T::latency),
                      field("rem_sleep", &T::rem_sleep), field("restfulness", &T::restfulness), field("timing", &T::timing),
                      field("total_sleep", &T::total_sleep));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::SleepContributors);

template <>
struct halvo::json::Record<halvo::oura::DailySleepRecord> {
  using T = halvo::oura::DailySleepRecord;
  static constexpr std::string_view name = "DailySleepRecord";
  static constexpr auto fields =
      std::make_tuple(field("id", &T::id), field("contributors", &T::contributors), oura::date_field("day", &T::day),
                      field("score", &T::score), oura::datetime_field("timestamp", &T::timestamp));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::DailySleepRecord);

template <>
struct halvo::json::Record<halvo::oura::ReadinessSnapshot> {
  using T = halvo::oura::ReadinessSnapshot;
  static constexpr std::string_view name = "ReadinessSnapshot";
  static constexpr auto fields = std::make_tuple(field("contributors", &T::contributors), field("score", &T::score),
                                                 field("temperature_deviation", &T::temperature_deviation),
                                                 field("temperature_trend_deviation", &T::temperature_trend_deviation));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::ReadinessSnapshot);
