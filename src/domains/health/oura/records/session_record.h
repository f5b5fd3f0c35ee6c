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

template <>
struct halvo::json::Record<halvo::oura::SessionRecord> {
  using T = halvo::oura::SessionRecord;
  static constexpr std::string_view name = "SessionRecord";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id), oura::date_field("day", &T::day), field("start_datetime", &T::start_datetime),
      field("end_datetime", &T::end_datetime), field("session_type", &T::session_type).fallback("type"),
      field("heart_rate", &T::heart_rate), field("heart_rate_variability", &T::heart_rate_variability),
      field("mood", &T::mood), field("motion_count", &T::motion_count));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::SessionRecord);
