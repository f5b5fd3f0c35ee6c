#pragma once
// One rest-mode period with its episodes.
#include <vector>

#include "domains/health/oura/records/time_forms.h"

namespace halvo::oura {

struct RestModeEpisode {
  std::optional<std::vector<std::string>> tags;
  Moment timestamp;
  friend bool operator==(const RestModeEpisode&, const RestModeEpisode&) = default;
};

struct RestModePeriodRecord {
  Text id;
  Day end_day;
  Text end_time;  // kept as received
  std::optional<std::vector<RestModeEpisode>> episodes;
  Day start_day;
  Text start_time;  // kept as received
  friend bool operator==(const RestModePeriodRecord&, const RestModePeriodRecord&) = default;
};

}  // namespace halvo::oura

template <>
struct halvo::json::Record<halvo::oura::RestModeEpisode> {
  using T = halvo::oura::RestModeEpisode;
  static constexpr std::string_view name = "RestModeEpisode";
  static constexpr auto fields = std::make_tuple(field("tags", &T::tags), oura::datetime_field("timestamp", &T::timestamp));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::RestModeEpisode);

template <>
struct halvo::json::Record<halvo::oura::RestModePeriodRecord> {
  using T = halvo::oura::RestModePeriodRecord;
  static constexpr std::string_view name = "RestModePeriodRecord";
  static constexpr auto fields =
      std::make_tuple(field("id", &T::id), oura::date_field("end_day", &T::end_day), field("end_time", &T::end_time),
                      field("episodes", &T::episodes), oura::date_field("start_day", &T::start_day),
                      field("start_time", &T::start_time));
};
HALVO_JSON_EXTERN_RECORD(halvo::oura::RestModePeriodRecord);
