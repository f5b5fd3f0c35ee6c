#include "domains/health/oura/sync/day_assembly.h"

namespace halvo::oura {

DailyOuraRecord build_daily_oura_record(Date day, DayFetches f, const time::Clock& clock) {
  DailyOuraRecord d;
  d.synced_at = clock.now();
  d.created_at = clock.now();
  d.date = day;
  d.activity = f.activity.first();
  d.cardiovascular_age = f.cardiovascular_age.first();
  d.readiness = f.readiness.first();
  d.resilience = f.resilience.first();
  d.sleep = f.sleep.first();
  d.full_sleep = f.full_sleep.first();
  if (auto spo2 = f.spo2.first()) d.spo2 = spo2->spo2_percentage;
  d.stress = f.stress.first();
  d.tag = std::move(f.tag.kept);
  if (auto sample = f.heartrate.first()) {
    auto bpm = static_cast<float>(*sample->bpm);
    d.heartrate = AggregatedHeartRate{bpm, bpm};
  }
  d.rest_mode = f.rest_mode.first();
  d.session = std::move(f.session.kept);
  d.sleep_time = f.sleep_time.first();
  d.vo2 = f.vo2.first();
  d.workout = std::move(f.workout.kept);
  return d;
}

}  // namespace halvo::oura
