// The codecs of the Oura records, compiled here once for every file that reads or writes them.
#include "domains/health/oura/records/activity_record.h"
#include "domains/health/oura/records/daily_oura_record.h"
#include "domains/health/oura/records/full_sleep_record.h"
#include "domains/health/oura/records/heart_rate_records.h"
#include "domains/health/oura/records/neighbour_records.h"
#include "domains/health/oura/records/resilience_stress_records.h"
#include "domains/health/oura/records/rest_mode_record.h"
#include "domains/health/oura/records/sample_series.h"
#include "domains/health/oura/records/score_records.h"
#include "domains/health/oura/records/session_record.h"
#include "domains/health/oura/records/sleep_time_record.h"
#include "domains/health/oura/records/tag_record.h"
#include "domains/health/oura/records/workout_record.h"

HALVO_JSON_RECORD_INSTANCE(halvo::oura::ActivityContributors);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::DailyActivityRecord);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::AggregatedHeartRate);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::DailyOuraRecord);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::FullSleepRecord);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::HeartRateEvent);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::Spo2Percentage);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::DailySpo2Record);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::DailyCardiovascularAgeRecord);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::Vo2MaxRecord);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::HistorySyncedData);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::stored_dates::Row);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::ResilienceContributors);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::DailyResilienceRecord);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::DailyStressRecord);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::RestModeEpisode);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::RestModePeriodRecord);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::MeasurementSet);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::ActivityMetData);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::SessionDataSet);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::ReadinessContributors);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::DailyReadinessRecord);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::SleepContributors);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::DailySleepRecord);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::ReadinessSnapshot);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::SessionRecord);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::OptimalBedtime);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::SleepTimeRecord);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::EnhancedTagRecord);
HALVO_JSON_RECORD_INSTANCE(halvo::oura::WorkoutRecord);
