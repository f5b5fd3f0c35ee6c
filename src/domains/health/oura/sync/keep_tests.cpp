/*
 * Decides for each record type whether a record holds anything worth keeping, as overloads of one
 * name so that generic fetch code can pick the test by type. Two kinds of evidence are used:
 * measured numbers that must be above zero, and fields whose mere presence is enough. Most tests
 * accept either kind, so a record with a zero score can still pass through its timestamp.
 */
#include "domains/health/oura/sync/keep_tests.h"

namespace halvo::oura {
namespace {

// Absent, zero and negative values all give false, so a 0 sent as a placeholder does not count as
// a measurement.
template <class N>
bool above_zero(const std::optional<N>& v) {
  return v && *v > N(0);  // false for NaN too
}

bool has_samples(const std::optional<SessionDataSet>& s) { return s && s->items && !s->items->empty(); }

// A period the user turned down as no sleep ("rest": falsely detected, rejected in the app) or
// deleted is no night of the day, whatever it holds.
bool set_aside_by_the_user(const Text& sleep_type) { return sleep_type == "rest" || sleep_type == "deleted"; }

}  // namespace

bool oura_record_has_data(const DailyReadinessRecord& r) { return above_zero(r.score) || r.timestamp.has_value(); }

bool oura_record_has_data(const DailyActivityRecord& r) {
  return above_zero(r.steps) || above_zero(r.active_calories) || above_zero(r.score) || r.timestamp.has_value();
}

bool oura_record_has_data(const DailySleepRecord& r) {
  // Presence is enough here, unlike the readiness score: a sleep score of 0 is kept.
  if (r.score) return true;
  const auto& c = r.contributors;
  return c && (c->efficiency || c->total_sleep || c->rem_sleep);
}

bool oura_record_has_data(const FullSleepRecord& r) {
  // Comes first because a rejected or deleted period may still carry a duration and a bedtime,
  // either of which would pass the test below.
  if (set_aside_by_the_user(r.sleep_type)) return false;
  return above_zero(r.total_sleep_duration) || r.bedtime_start.has_value();
}

bool oura_record_has_data(const DailyCardiovascularAgeRecord& r) { return above_zero(r.vascular_age); }

bool oura_record_has_data(const DailyResilienceRecord& r) {
  if (r.level) return true;
  const auto& c = r.contributors;
  return c && (c->sleep_recovery || c->daytime_recovery || c->stress);
}

bool oura_record_has_data(const DailySpo2Record& r) {
  // The average sits in a nested object that may be absent, so that is tested before it is read.
  return (r.spo2_percentage && above_zero(r.spo2_percentage->average)) || above_zero(r.breathing_disturbance_index);
}

bool oura_record_has_data(const DailyStressRecord& r) {
  return above_zero(r.stress_high) || above_zero(r.recovery_high) || r.timestamp.has_value();
}

bool oura_record_has_data(const EnhancedTagRecord& r) {
  // The start counts only as a pair: a day without a time needs a custom name or a comment to be
  // kept.
  return (r.start_day && r.start_time) || r.custom_name.has_value() || r.comment.has_value();
}

// Both parts are required, where other tests take either: a pulse without a time cannot be placed
// in the day, and a time with a bpm of 0 says nothing.
bool oura_record_has_data(const HeartRateEvent& r) { return above_zero(r.bpm) && r.timestamp.has_value(); }

bool oura_record_has_data(const RestModePeriodRecord& r) {
  if (r.start_day && r.start_time) return true;
  if (!r.episodes) return false;
  // One episode with a timestamp is enough; an empty list falls through to false.
  for (const auto& e : *r.episodes)
    if (e.timestamp) return true;
  return false;
}

bool oura_record_has_data(const SessionRecord& r) {
  return r.session_type || r.start_datetime || has_samples(r.heart_rate) || has_samples(r.motion_count) ||
         has_samples(r.heart_rate_variability);
}

bool oura_record_has_data(const SleepTimeRecord& r) {
  if (r.status || r.recommendation) return true;
  const auto& b = r.optimal_bedtime;
  return b && (b->start_offset || b->end_offset);
}

bool oura_record_has_data(const Vo2MaxRecord& r) { return above_zero(r.vo2_max) || r.timestamp.has_value(); }

bool oura_record_has_data(const WorkoutRecord& r) {
  // A workout without distance, such as strength training, is kept through its activity or start;
  // a distance of 0 alone does not keep it.
  return r.activity || r.start_datetime || above_zero(r.distance);
}

}  // namespace halvo::oura
