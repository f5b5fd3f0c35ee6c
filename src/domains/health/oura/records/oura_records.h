#pragma once
// The roads into and out of the Oura records, for every record type T described here.
//
//   deserialize_list<T>(data)       the `data` array of an endpoint's answer, element by element;
//                                   the first faulty element fails the whole list
//   read_record_value<T>(v)         one record from a value (object or array form)
//   read_optional_value<T>(v)       null gives none, else as read_record_value
//   read_optional_text<T>(text)     the same from JSON text (errors carry line and column)
//   append_record(out, x)           one record as a compact JSON object, every key in order
//   identify_field<T>(key)          the index of the field a key names, or none
//
// The named operations below are these roads for the types the Oura sync and the stored day use.
#include <string>
#include <string_view>
#include <vector>

#include "domains/health/oura/records/neighbour_records.h"

namespace halvo::oura {

template <class T>
Result<std::vector<T>> deserialize_list(const json::Value& data) {
  return json::from_value<std::vector<T>>(data);
}
template <class T>
Result<T> read_record_value(const json::Value& v) {
  return json::from_value<T>(v);
}
template <class T>
Result<std::optional<T>> read_optional_value(const json::Value& v) {
  return json::from_value<std::optional<T>>(v);
}
template <class T>
Result<std::optional<T>> read_optional_text(std::string_view text) {
  return json::from_text<std::optional<T>>(text);
}
template <class T>
void append_record(std::string& out, const T& x) {
  json::Codec<T>::write(out, x);
}
template <class T>
std::optional<std::size_t> identify_field(std::string_view key) {
  return json::field_index<T>(key);
}

// List readers of the fifteen endpoints.
inline auto deserialize_heart_rate_event(const json::Value& d) { return deserialize_list<HeartRateEvent>(d); }
inline auto deserialize_daily_spo2_record(const json::Value& d) { return deserialize_list<DailySpo2Record>(d); }
inline auto deserialize_daily_cardiovascular_age_record(const json::Value& d) {
  return deserialize_list<DailyCardiovascularAgeRecord>(d);
}
inline auto deserialize_vo2_max_record(const json::Value& d) { return deserialize_list<Vo2MaxRecord>(d); }
inline auto deserialize_daily_readiness_record(const json::Value& d) { return deserialize_list<DailyReadinessRecord>(d); }
inline auto deserialize_daily_sleep_record(const json::Value& d) { return deserialize_list<DailySleepRecord>(d); }
inline auto deserialize_daily_resilience_record(const json::Value& d) { return deserialize_list<DailyResilienceRecord>(d); }
inline auto deserialize_daily_stress_record(const json::Value& d) { return deserialize_list<DailyStressRecord>(d); }
inline auto deserialize_enhanced_tag_record(const json::Value& d) { return deserialize_list<EnhancedTagRecord>(d); }
inline auto deserialize_full_sleep_record(const json::Value& d) { return deserialize_list<FullSleepRecord>(d); }
inline auto deserialize_daily_activity_record(const json::Value& d) { return deserialize_list<DailyActivityRecord>(d); }
inline auto deserialize_session_record(const json::Value& d) { return deserialize_list<SessionRecord>(d); }
inline auto deserialize_rest_mode_period_record(const json::Value& d) { return deserialize_list<RestModePeriodRecord>(d); }
inline auto deserialize_workout_record(const json::Value& d) { return deserialize_list<WorkoutRecord>(d); }
inline auto deserialize_sleep_time_record(const json::Value& d) { return deserialize_list<SleepTimeRecord>(d); }

// Writers of the records the stored day embeds (each appends one compact object).
inline void write_daily_activity_record(std::string& o, const DailyActivityRecord& x) { append_record(o, x); }
inline void write_activity_contributors(std::string& o, const ActivityContributors& x) { append_record(o, x); }
inline void write_activity_met_data(std::string& o, const ActivityMetData& x) { append_record(o, x); }
inline void write_daily_cardiovascular_age_record(std::string& o, const DailyCardiovascularAgeRecord& x) {
  append_record(o, x);
}
inline void write_daily_readiness_record(std::string& o, const DailyReadinessRecord& x) { append_record(o, x); }
inline void write_readiness_contributors(std::string& o, const ReadinessContributors& x) { append_record(o, x); }
inline void write_readiness_snapshot(std::string& o, const ReadinessSnapshot& x) { append_record(o, x); }
inline void write_daily_resilience_record(std::string& o, const DailyResilienceRecord& x) { append_record(o, x); }
inline void write_resilience_contributors(std::string& o, const ResilienceContributors& x) { append_record(o, x); }
inline void write_daily_sleep_record(std::string& o, const DailySleepRecord& x) { append_record(o, x); }
inline void write_sleep_contributors(std::string& o, const SleepContributors& x) { append_record(o, x); }
inline void write_full_sleep_record(std::string& o, const FullSleepRecord& x) { append_record(o, x); }
inline void write_measurement_set(std::string& o, const MeasurementSet& x) { append_record(o, x); }
inline void write_spo2_percentage(std::string& o, const Spo2Percentage& x) { append_record(o, x); }
inline void write_daily_stress_record(std::string& o, const DailyStressRecord& x) { append_record(o, x); }
inline void write_enhanced_tag_record(std::string& o, const EnhancedTagRecord& x) { append_record(o, x); }
inline void write_rest_mode_period_record(std::string& o, const RestModePeriodRecord& x) { append_record(o, x); }
inline void write_session_record(std::string& o, const SessionRecord& x) { append_record(o, x); }
inline void write_session_data_set(std::string& o, const SessionDataSet& x) { append_record(o, x); }
inline void write_sleep_time_record(std::string& o, const SleepTimeRecord& x) { append_record(o, x); }
inline void write_optimal_bedtime(std::string& o, const OptimalBedtime& x) { append_record(o, x); }
inline void write_vo2_max_record(std::string& o, const Vo2MaxRecord& x) { append_record(o, x); }
inline void write_workout_record(std::string& o, const WorkoutRecord& x) { append_record(o, x); }

// The stored day.
std::string write_daily_oura_record(const DailyOuraRecord& day);
// The rows of a database answer (a JSON array of row objects).
Result<std::vector<DailyOuraRecord>> read_daily_oura_records_text(std::string_view text);
// A day given as a JSON value (the argument of `save_oura_entry`).
Result<DailyOuraRecord> read_daily_oura_record_value(const json::Value& v);
// The day's heart-rate summary from a value: null gives none.
Result<std::optional<AggregatedHeartRate>> read_aggregated_heart_rate_value(const json::Value& v);

// Neighbouring records.
Result<SessionState> identify_session_state(std::string_view text);
std::string write_history_synced_data(const HistorySyncedData& d);
Result<std::vector<stored_dates::Row>> read_row_list_text(std::string_view text);

}  // namespace halvo::oura
