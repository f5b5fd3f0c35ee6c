#pragma once
// Which records of an endpoint's reply carry data for the day: one test per record type, each
// reading only that record.
#include "domains/health/oura/records/oura_records.h"

namespace halvo::oura {

bool oura_record_has_data(const DailyReadinessRecord& r);
bool oura_record_has_data(const DailyActivityRecord& r);
bool oura_record_has_data(const DailySleepRecord& r);
bool oura_record_has_data(const FullSleepRecord& r);
bool oura_record_has_data(const DailyCardiovascularAgeRecord& r);
bool oura_record_has_data(const DailyResilienceRecord& r);
bool oura_record_has_data(const DailySpo2Record& r);
bool oura_record_has_data(const DailyStressRecord& r);
bool oura_record_has_data(const EnhancedTagRecord& r);
bool oura_record_has_data(const HeartRateEvent& r);
bool oura_record_has_data(const RestModePeriodRecord& r);
bool oura_record_has_data(const SessionRecord& r);
bool oura_record_has_data(const SleepTimeRecord& r);
bool oura_record_has_data(const Vo2MaxRecord& r);
bool oura_record_has_data(const WorkoutRecord& r);

}  // namespace halvo::oura
