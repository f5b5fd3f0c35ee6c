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
  static constexpr auto fields = std::make_tuple(field("sleep_recovery", &T::sleep_recovery),
                                                 field("daytime_recovery", &T::daytime_recovery), field("stress", &T::stress));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::ResilienceContributors);

template <>
struct halvo::json::Record<halvo::oura::DailyResilienceRecord> {
  using T = halvo::oura::DailyResilienceRecord;
  static constexpr std::string_view name = "DailyResilienceRecord";
  static constexpr auto fields = std::make_tuple(field("id", &T::id), oura::date_field("day", &T::day),
                                                 field("contributors", &T::contributors), field("level", &T::level));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::DailyResilienceRecord);

template <>
struct halvo::json::Record<halvo::oura::DailyStressRecord> {
  using T = halvo::oura::DailyStressRecord;
  static constexpr std::string_view name = "DailyStressRecord";
  static constexpr auto fields =
      std::make_tuple(field("id", &T::id), oura::date_field("day", &T::day), field("stress_high", &T::stress_high),
                      field("recovery_high", &T::recovery_high), field("day_summary", &T::day_summary),
                      oura::datetime_field("timestamp", &T::timestamp));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::DailyStressRecord);
