#pragma once
// Withings body measurements: the record in which the front end uploads one
// (WithingsMeasurementRequest, snake_case keys, object or positional array of
// fifteen values) and the stored measurement (WithingsMeasurement, written to
// the front end with its eighteen keys in order, absent values as null).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/json/json.h"
#include "support/result.h"
#include "support/time/types.h"

namespace halvo::withings {

struct WithingsMeasurementRequest {
  std::string measurement_date;       // "%Y-%m-%d"
  std::string measurement_timestamp;  // RFC 3339 with offset
  std::optional<double> weight_kg;
  std::optional<double> body_fat_percent;
  std::optional<double> fat_free_mass_kg;
  std::optional<double> fat_mass_kg;
  std::optional<double> muscle_mass_kg;
  std::optional<double> body_water_kg;
  std::optional<double> body_water_percent;  // checked for its type, never stored
  std::optional<double> bone_mass_kg;
  std::optional<double> visceral_fat;
  std::optional<std::int32_t> basal_metabolic_rate;
  std::optional<std::string> device_id;
  std::optional<std::string> withings_user_id;
  std::optional<json::Value> raw_data;  // JSON null reads as none
};

struct WithingsSyncRequest {
  std::vector<WithingsMeasurementRequest> measurements;
};

inline constexpr time::Date kEpochDate{std::chrono::year(1970), std::chrono::month(1), std::chrono::day(1)};

struct WithingsMeasurement {
  std::optional<std::int64_t> id;
  time::Date measurement_date = kEpochDate;
  time::Instant measurement_timestamp{};
  std::optional<double> weight_kg;
  std::optional<double> body_fat_percent;
  std::optional<double> fat_free_mass_kg;
  std::optional<double> fat_mass_kg;
  std::optional<double> muscle_mass_kg;
  std::optional<double> body_water_kg;
  std::optional<double> body_water_percent;
  std::optional<double> bone_mass_kg;
  std::optional<double> visceral_fat;
  std::optional<std::int32_t> basal_metabolic_rate;
  std::optional<double> fat_free_mass_percent;
  std::optional<double> bmi;
  std::optional<std::string> device_id;
  std::optional<std::string> withings_user_id;
  std::optional<json::Value> raw_data;
};

// The date with "%Y-%m-%d" ("Invalid date format: <reason>"), then the
// timestamp as RFC 3339, kept as its UTC instant ("Invalid timestamp format:
// <reason>"); the measures carried over, body_water_percent dropped.
Result<WithingsMeasurement> to_measurement(const WithingsMeasurementRequest& request);

// Their JSON forms in the element: "2024-03-01" and "2024-03-01T07:15:00.250Z"
// (fraction digits only when needed, 3, 6 or 9).
json::Value measurement_date_value(const time::Date& d);
Result<time::Date> read_measurement_date(const json::Value& v);
json::Value measurement_timestamp_value(const time::Instant& t);
Result<time::Instant> read_measurement_timestamp(const json::Value& v);

}  // namespace halvo::withings

template <>
struct halvo::json::Record<halvo::withings::WithingsMeasurementRequest> {
  using T = halvo::withings::WithingsMeasurementRequest;
  static constexpr std::string_view name = "WithingsMeasurementRequest";
  static constexpr auto fields = std::make_tuple(
      field("measurement_date", &T::measurement_date), field("measurement_timestamp", &T::measurement_timestamp),
      field("weight_kg", &T::weight_kg), field("body_fat_percent", &T::body_fat_percent),
      field("fat_free_mass_kg", &T::fat_free_mass_kg), field("fat_mass_kg", &T::fat_mass_kg),
      field("muscle_mass_kg", &T::muscle_mass_kg), field("body_water_kg", &T::body_water_kg),
      field("body_water_percent", &T::body_water_percent), field("bone_mass_kg", &T::bone_mass_kg),
      field("visceral_fat", &T::visceral_fat), field("basal_metabolic_rate", &T::basal_metabolic_rate),
      field("device_id", &T::device_id), field("withings_user_id", &T::withings_user_id),
      field("raw_data", &T::raw_data));
};
HALVO_JSON_EXTERN_RECORD(halvo::withings::WithingsMeasurementRequest);

template <>
struct halvo::json::Record<halvo::withings::WithingsSyncRequest> {
  using T = halvo::withings::WithingsSyncRequest;
  static constexpr std::string_view name = "WithingsSyncRequest";
  static constexpr auto fields = std::make_tuple(field("measurements", &T::measurements));
};
HALVO_JSON_EXTERN_RECORD(halvo::withings::WithingsSyncRequest);

template <>
struct halvo::json::Record<halvo::withings::WithingsMeasurement> {
  using T = halvo::withings::WithingsMeasurement;
  static constexpr std::string_view name = "WithingsMeasurement";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id),
      field("measurement_date", &T::measurement_date)
          .read_with(&halvo::withings::read_measurement_date)
          .write_with(&halvo::withings::measurement_date_value),
      field("measurement_timestamp", &T::measurement_timestamp)
          .read_with(&halvo::withings::read_measurement_timestamp)
          .write_with(&halvo::withings::measurement_timestamp_value),
      field("weight_kg", &T::weight_kg), field("body_fat_percent", &T::body_fat_percent),
      field("fat_free_mass_kg", &T::fat_free_mass_kg), field("fat_mass_kg", &T::fat_mass_kg),
      field("muscle_mass_kg", &T::muscle_mass_kg), field("body_water_kg", &T::body_water_kg),
      field("body_water_percent", &T::body_water_percent), field("bone_mass_kg", &T::bone_mass_kg),
      field("visceral_fat", &T::visceral_fat), field("basal_metabolic_rate", &T::basal_metabolic_rate),
      field("fat_free_mass_percent", &T::fat_free_mass_percent), field("bmi", &T::bmi),
      field("device_id", &T::device_id), field("withings_user_id", &T::withings_user_id),
      field("raw_data", &T::raw_data));
};
HALVO_JSON_EXTERN_RECORD(halvo::withings::WithingsMeasurement);
