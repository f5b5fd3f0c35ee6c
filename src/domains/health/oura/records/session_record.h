#pragma once
// One recorded session with its three sample series. The service names the kind `type`
// (`breathing`, `meditation`, …); it is read from there where `session_type`, the key it is
// stored and written under, is absent or null. A record that gives both keys keeps the value
// of `session_type`.
#include "domains/health/oura/records/sample_series.h"

namespace halvo::oura {

struct SessionRecord {
  Text id;
  Day day;
  Text start_datetime;  // kept as received
  Text end_datetime;    // kept as received
  Text session_type;
  std::optional<SessionDataSet> heart_rate;
  std::optional<SessionDataSet> heart_rate_variability;
  Text mood;
  std::optional<SessionDataSet> motion_count;
  friend bool operator==(const SessionRecord&, const SessionRecord&) = default;
};

}  // namespace halvo::oura

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, SessionRecord, HALVO_FIELDS(id), oura::date_field("day", &C::day),
                            HALVO_FIELDS(start_datetime, end_datetime),
                            field("session_type", &C::session_type).fallback("type"),
                            HALVO_FIELDS(heart_rate, heart_rate_variability, mood, motion_count));
