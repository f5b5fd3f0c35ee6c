#pragma once
// Heart-rate samples, the blood-oxygen summary, the cardiovascular age and the VO2 max estimate.
#include "domains/health/oura/records/time_forms.h"

namespace halvo::oura {

struct HeartRateEvent {
  Int bpm;
  Text source;
  Moment timestamp;
  friend bool operator==(const HeartRateEvent&, const HeartRateEvent&) = default;
};

struct Spo2Percentage {
  Single average;
  friend bool operator==(const Spo2Percentage&, const Spo2Percentage&) = default;
};

struct DailySpo2Record {
  Text id;
  Day day;
  std::optional<Spo2Percentage> spo2_percentage;
  Single breathing_disturbance_index;
  friend bool operator==(const DailySpo2Record&, const DailySpo2Record&) = default;
};

struct DailyCardiovascularAgeRecord {
  Day day;
  Single vascular_age;
  friend bool operator==(const DailyCardiovascularAgeRecord&, const DailyCardiovascularAgeRecord&) = default;
};

struct Vo2MaxRecord {
  Text id;
  Day day;
  Moment timestamp;
  Single vo2_max;
  friend bool operator==(const Vo2MaxRecord&, const Vo2MaxRecord&) = default;
};

}  // namespace halvo::oura

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, HeartRateEvent, HALVO_FIELDS(bpm, source),
                            oura::datetime_field("timestamp", &C::timestamp));

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, Spo2Percentage, HALVO_FIELDS(average));

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, DailySpo2Record, HALVO_FIELDS(id), oura::date_field("day", &C::day),
                            HALVO_FIELDS(spo2_percentage, breathing_disturbance_index));

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, DailyCardiovascularAgeRecord, oura::date_field("day", &C::day),
                            HALVO_FIELDS(vascular_age));

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, Vo2MaxRecord, HALVO_FIELDS(id), oura::date_field("day", &C::day),
                            oura::datetime_field("timestamp", &C::timestamp), HALVO_FIELDS(vo2_max));
