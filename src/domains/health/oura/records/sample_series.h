#pragma once
// The sample series carried inside sleep periods, daily activity and sessions: a sampling
// interval, the samples and the start as text (held exactly as received, never parsed).
//
// A null sample (the service leaves gaps, where the ring was off, as null) is kept as an absent
// entry at its place and written back as null. The three differ in their precision:
//   MeasurementSet   single precision
//   ActivityMetData  single precision; a sample beyond the single-precision range is refused
//                    ("invalid value"), so a held series always writes back as it was read
//   SessionDataSet   double precision
#include <vector>

#include "domains/health/oura/records/time_forms.h"

namespace halvo::oura {

struct MeasurementSet {
  Single interval;
  std::optional<std::vector<std::optional<float>>> items;
  Text timestamp;
  friend bool operator==(const MeasurementSet&, const MeasurementSet&) = default;
};

struct ActivityMetData {
  Single interval;
  std::optional<std::vector<std::optional<float>>> items;
  Text timestamp;
  friend bool operator==(const ActivityMetData&, const ActivityMetData&) = default;
};

struct SessionDataSet {
  Double interval;
  std::optional<std::vector<std::optional<double>>> items;
  Text timestamp;
  friend bool operator==(const SessionDataSet&, const SessionDataSet&) = default;
};

// The samples of an ActivityMetData.
Result<std::optional<std::vector<std::optional<float>>>> read_met_items(const json::Value& v);

}  // namespace halvo::oura

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, MeasurementSet, HALVO_FIELDS(interval, items, timestamp));

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, ActivityMetData, HALVO_FIELDS(interval),
                            field("items", &C::items).read_with(&halvo::oura::read_met_items), HALVO_FIELDS(timestamp));

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, SessionDataSet, HALVO_FIELDS(interval, items, timestamp));
