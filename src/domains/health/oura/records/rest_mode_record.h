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

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, RestModeEpisode, HALVO_FIELDS(tags),
                            oura::datetime_field("timestamp", &C::timestamp));

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, RestModePeriodRecord, HALVO_FIELDS(id),
                            oura::date_field("end_day", &C::end_day), HALVO_FIELDS(end_time, episodes),
                            oura::date_field("start_day", &C::start_day), HALVO_FIELDS(start_time));
