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

template <>
struct halvo::json::Record<halvo::oura::HeartRateEvent> {
  using T = halvo::oura::HeartRateEvent;
  static constexpr std::string_view name = "HeartRateEvent";
  static constexpr auto fields = std::make_tuple(field("bpm", &T::bpm), field("source", &T::source),
                                                 oura::datetime_field("timestamp", &T::timestamp));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::HeartRateEvent);

template <>
struct halvo::json::Record<halvo::oura::Spo2Percentage> {
  using T = halvo::oura::Spo2Percentage;
  static constexpr std::string_view name = "Spo2Percentage";
  static constexpr auto fields = std::make_tuple(field("average", &T::average));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::Spo2Percentage);

template <>
struct halvo::json::Record<halvo::oura::DailySpo2Record> {
  using T = halvo::oura::DailySpo2Record;
  static constexpr std::string_view name = "DailySpo2Record";
  static constexpr auto fields =
      std::make_tuple(field("id", &T::id), oura::date_field("day", &T::day), field("spo2_percentage", &T::spo2_percentage),
                      field("breathing_disturbance_index", &T::breathing_disturbance_index));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::DailySpo2Record);

template <>
struct halvo::json::Record<halvo::oura::DailyCardiovascularAgeRecord> {
  using T = halvo::oura::DailyCardiovascularAgeRecord;
  static constexpr std::string_view name = "DailyCardiovascularAgeRecord";
  static constexpr auto fields = std::make_tuple(oura::date_field("day", &T::day), field("vascular_age", &T::vascular_age));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::DailyCardiovascularAgeRecord);

template <>
struct halvo::json::Record<halvo::oura::Vo2MaxRecord> {
  using T = halvo::oura::Vo2MaxRecord;
  static constexpr std::string_view name = "Vo2MaxRecord";
  static constexpr auto fields = std::make_tuple(field("id", &T::id), oura::date_field("day", &T::day),
                                                 oura::datetime_field("timestamp", &T::timestamp), field("vo2_max", &T::vo2_max));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::Vo2MaxRecord);
