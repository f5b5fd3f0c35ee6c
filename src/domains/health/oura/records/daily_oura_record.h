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

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, AggregatedHeartRate, HALVO_FIELDS(average_awake_bpm, average_rest_bpm));

// tag, session and workout are required lists.
HALVO_JSON_EXTERN_RECORD_OF(
    halvo::oura, DailyOuraRecord,
    field("date", &C::date).read_with(&oura::read_row_date).write_with(&oura::row_date_value),
    HALVO_FIELDS(activity, cardiovascular_age, readiness, resilience, sleep, full_sleep, spo2, stress, tag, heartrate,
                 rest_mode, session, sleep_time, vo2, workout),
    field("created_at", &C::created_at).read_with(&oura::read_row_instant).write_with(&oura::row_instant_value),
    field("synced_at", &C::synced_at).read_with(&oura::read_row_instant).write_with(&oura::row_instant_value));
