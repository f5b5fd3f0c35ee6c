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

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, ResilienceContributors,
                            HALVO_FIELDS(sleep_recovery, daytime_recovery, stress));

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, DailyResilienceRecord, HALVO_FIELDS(id), oura::date_field("day", &C::day),
                            HALVO_FIELDS(contributors, level));

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, DailyStressRecord, HALVO_FIELDS(id), oura::date_field("day", &C::day),
                            HALVO_FIELDS(stress_high, recovery_high, day_summary),
                            oura::datetime_field("timestamp", &C::timestamp));
