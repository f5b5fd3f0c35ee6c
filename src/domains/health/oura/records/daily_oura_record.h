#pragma once
// The stored day: everything known about one calendar day, one member per kind of data, as one
// row of the table `oura_data`. Twelve members hold at most one record; `tag`, `session` and
// `workout` hold lists that must be given (possibly empty, never null).
#include <vector>

#include "domains/health/oura/records/activity_record.h"
#include "domains/health/oura/records/full_sleep_record.h"
#include "domains/health/oura/records/heart_rate_records.h"
#include "domains/health/oura/records/resilience_stress_records.h"
#include "domains/health/oura/records/rest_mode_record.h"
#include "domains/health/oura/records/score_records.h"
#include "domains/health/oura/records/session_record.h"
#include "domains/health/oura/records/sleep_time_record.h"
#include "domains/health/oura/records/tag_record.h"
#include "domains/health/oura/records/workout_record.h"

namespace halvo::oura {

// The day's heart-rate summary, kept in place of the single samples.
struct AggregatedHeartRate {
  Single average_awake_bpm;
  Single average_rest_bpm;
  friend bool operator==(const AggregatedHeartRate&, const AggregatedHeartRate&) = default;
};

// The first day of the Unix epoch: a default record still writes a readable date.
inline constexpr Date epoch_day{std::chrono::year(1970), std::chrono::month(1), std::chrono::day(1)};

struct DailyOuraRecord {
  Date date = epoch_day;
  std::optional<DailyActivityRecord> activity;
  std::optional<DailyCardiovascularAgeRecord> cardiovascular_age;
  std::optional<DailyReadinessRecord> readiness;
  std::optional<DailyResilienceRecord> resilience;
  std::optional<DailySleepRecord> sleep;
  std::optional<FullSleepRecord> full_sleep;
  std::optional<Spo2Percentage> spo2;
  std::optional<DailyStressRecord> stress;
  std::vector<EnhancedTagRecord> tag;
  std::optional<AggregatedHeartRate> heartrate;
  std::optional<RestModePeriodRecord> rest_mode;
  std::vector<SessionRecord> session;
  std::optional<SleepTimeRecord> sleep_time;
  std::optional<Vo2MaxRecord> vo2;
  std::vector<WorkoutRecord> workout;
  Instant created_at{};
  Instant synced_at{};
  friend bool operator==(const DailyOuraRecord&, const DailyOuraRecord&) = default;
};

// A required calendar date of the stored rows: "%Y-%m-%d" text; null or any other kind is
// "invalid type: ..., expected a formatted date string".
Result<Date> read_row_date(const json::Value& v);
json::Value row_date_value(const Date& d);
// A required instant of the stored day: RFC 3339 in its lenient form, offset applied and
// dropped; null or any other kind is "invalid type: ..., expected an RFC 3339 formatted date
// and time string". Written in UTC with "Z".
Result<Instant> read_row_instant(const json::Value& v);
json::Value row_instant_value(const Instant& t);

}  // namespace halvo::oura

template <>
struct halvo::json::Record<halvo::oura::AggregatedHeartRate> {
  using T = halvo::oura::AggregatedHeartRate;
  static constexpr std::string_view name = "AggregatedHeartRate";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(T, average_awake_bpm), HALVO_FIELD(T, average_rest_bpm));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::AggregatedHeartRate);

template <>
struct halvo::json::Record<halvo::oura::DailyOuraRecord> {
  using T = halvo::oura::DailyOuraRecord;
  static constexpr std::string_view name = "DailyOuraRecord";
  static constexpr auto fields = std::make_tuple(
      HALVO_FIELD(T, date).read_with(&oura::read_row_date).write_with(&oura::row_date_value),
      HALVO_FIELD(T, activity), HALVO_FIELD(T, cardiovascular_age),
      HALVO_FIELD(T, readiness), HALVO_FIELD(T, resilience), HALVO_FIELD(T, sleep),
      HALVO_FIELD(T, full_sleep), HALVO_FIELD(T, spo2), HALVO_FIELD(T, stress),
      HALVO_FIELD(T, tag),  // required list
      HALVO_FIELD(T, heartrate), HALVO_FIELD(T, rest_mode),
      HALVO_FIELD(T, session),  // required list
      HALVO_FIELD(T, sleep_time), HALVO_FIELD(T, vo2),
      HALVO_FIELD(T, workout),  // required list
      HALVO_FIELD(T, created_at).read_with(&oura::read_row_instant).write_with(&oura::row_instant_value),
      HALVO_FIELD(T, synced_at).read_with(&oura::read_row_instant).write_with(&oura::row_instant_value));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::DailyOuraRecord);
