/*
 * Converts uploaded measurements into the stored form and supplies the JSON readers and writers
 * for their date and timestamp. Uploads pass through to_measurement, which parses both texts
 * before it copies any measure; the value functions are the hooks the WithingsMeasurement record
 * uses for its own JSON. Both paths reduce a timestamp to an instant, so the offset it was written
 * with is not kept.
 */
#include "domains/health/withings/measurement.h"

#include "support/result.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::withings {

Result<WithingsMeasurement> to_measurement(const WithingsMeasurementRequest& r) {
  auto date = time::parse_date(r.measurement_date, "%Y-%m-%d");
  if (!date) return fail(date.error().context("Invalid date format: "));
  auto stamp = time::parse_rfc3339(r.measurement_timestamp);
  if (!stamp) return fail(stamp.error().context("Invalid timestamp format: "));
  WithingsMeasurement m;
  m.measurement_date = *date;
  // An input of 2024-03-01T08:15:00+01:00 is kept as 07:15 UTC. The date comes from its own field
  // and is not derived from this instant.
  m.measurement_timestamp = stamp->instant;
  m.weight_kg = r.weight_kg;
  m.body_fat_percent = r.body_fat_percent;
  m.fat_free_mass_kg = r.fat_free_mass_kg;
  m.fat_mass_kg = r.fat_mass_kg;
  m.muscle_mass_kg = r.muscle_mass_kg;
  m.body_water_kg = r.body_water_kg;
  m.bone_mass_kg = r.bone_mass_kg;
  m.visceral_fat = r.visceral_fat;
  m.basal_metabolic_rate = r.basal_metabolic_rate;
  m.device_id = r.device_id;
  m.withings_user_id = r.withings_user_id;
  // id, fat_free_mass_percent and bmi have no counterpart in the request and stay empty.
  m.raw_data = r.raw_data;
  return m;
}

json::Value measurement_date_value(const time::Date& d) { return time::format_date(d); }

Result<time::Date> read_measurement_date(const json::Value& v) {
  if (!v.is_string()) return fail(json::invalid_type_text(v, "a string"));
  return time::parse_date_strict(v.get<std::string>());
}

json::Value measurement_timestamp_value(const time::Instant& t) { return time::to_rfc3339_z(t); }

Result<time::Instant> read_measurement_timestamp(const json::Value& v) {
  if (!v.is_string()) return fail(json::invalid_type_text(v, "a string"));
  HALVO_ASSIGN_OR_RETURN(auto t, time::parse_rfc3339(v.get<std::string>()));
  return t.instant;
}

}  // namespace halvo::withings

HALVO_JSON_RECORD_INSTANCE(halvo::withings::WithingsMeasurementRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::withings::WithingsSyncRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::withings::WithingsMeasurement);
