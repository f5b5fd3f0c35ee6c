#pragma once
// The daily resilience with its contributors, and the daily stress.
#include "domains/health/oura/records/time_forms.h"

namespace halvo::oura {

struct ResilienceContributors {
  Single sleep_recovery;
  Single daytime_recovery;
  Single stress;
  friend bool operator==(const ResilienceContributors&, const ResilienceContributors&) = default;
};

struct DailyResilienceRecord {
  Text id;
  Day day;
  std::optional<ResilienceContributors> contributors;
  Text level;
  friend bool operator==(const DailyResilienceRecord&, const DailyResilienceRecord&) = default;
};

struct DailyStressRecord {
  Text id;
  Day day;
  Int stress_high;
  Int recovery_high;
  Text day_summary;
  Moment timestamp;
  friend bool operator==(const DailyStressRecord&, const DailyStressRecord&) = default;
};

}  // namespace halvo::oura

template <>
struct halvo::json::Record<halvo::oura::ResilienceContributors> {
  using T = halvo::oura::ResilienceContributors;
  static constexpr std::string_view name = "ResilienceContributors";
  static constexpr auto fields = std::make_tuple(HALVO_FIELD(T, sleep_recovery),
                                                 HALVO_FIELD(T, daytime_recovery), HALVO_FIELD(T, stress));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::ResilienceContributors);

template <>
struct halvo::json::Record<halvo::oura::DailyResilienceRecord> {
  using T = halvo::oura::DailyResilienceRecord;
  static constexpr std::string_view name = "DailyResilienceRecord";
  static constexpr auto fields = std::make_tuple(HALVO_FIELD(T, id), oura::date_field("day", &T::day),
                                                 HALVO_FIELD(T, contributors), HALVO_FIELD(T, level));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::DailyResilienceRecord);

template <>
struct halvo::json::Record<halvo::oura::DailyStressRecord> {
  using T = halvo::oura::DailyStressRecord;
  static constexpr std::string_view name = "DailyStressRecord";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(T, id), oura::date_field("day", &T::day), HALVO_FIELD(T, stress_high),
                      HALVO_FIELD(T, recovery_high), HALVO_FIELD(T, day_summary),
                      oura::datetime_field("timestamp", &T::timestamp));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::DailyStressRecord);
