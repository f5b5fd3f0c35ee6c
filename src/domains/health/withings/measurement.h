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

HALVO_JSON_EXTERN_RECORD_OF(halvo::withings, WithingsMeasurementRequest,
                            HALVO_FIELDS(measurement_date, measurement_timestamp, weight_kg, body_fat_percent,
                                         fat_free_mass_kg, fat_mass_kg, muscle_mass_kg, body_water_kg,
                                         body_water_percent, bone_mass_kg, visceral_fat, basal_metabolic_rate,
                                         device_id, withings_user_id, raw_data));

HALVO_JSON_EXTERN_RECORD_OF(halvo::withings, WithingsSyncRequest, HALVO_FIELDS(measurements));

HALVO_JSON_EXTERN_RECORD_OF(halvo::withings, WithingsMeasurement, HALVO_FIELDS(id),
                            field("measurement_date", &C::measurement_date)
                                .read_with(&halvo::withings::read_measurement_date)
                                .write_with(&halvo::withings::measurement_date_value),
                            field("measurement_timestamp", &C::measurement_timestamp)
                                .read_with(&halvo::withings::read_measurement_timestamp)
                                .write_with(&halvo::withings::measurement_timestamp_value),
                            HALVO_FIELDS(weight_kg, body_fat_percent, fat_free_mass_kg, fat_mass_kg, muscle_mass_kg,
                                         body_water_kg, body_water_percent, bone_mass_kg, visceral_fat,
                                         basal_metabolic_rate, fat_free_mass_percent, bmi, device_id, withings_user_id,
                                         raw_data));
