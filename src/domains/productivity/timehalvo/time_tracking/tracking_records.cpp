/*
 * Gives the time-tracking records plain functions over the JSON layer's templates, passing its
 * results and errors through unchanged.
 */
#include "domains/productivity/timehalvo/time_tracking/tracking_records.h"

namespace halvo::time_tracking {

Result<std::vector<Activity>> read_activity_list(std::string_view body) {
  return json::from_text<std::vector<Activity>>(body);
}

std::string write_tracking_session(const TrackingSession& session) { return json::to_text(session); }

Result<TrackingSession> read_tracking_session(const json::Value& value) {
  return json::from_value<TrackingSession>(value);
}

Result<std::vector<TrackingSession>> read_tracking_session_list(const json::Value& value) {
  return json::from_value<std::vector<TrackingSession>>(value);
}

}  // namespace halvo::time_tracking

// These instances pair with the extern record declarations in the header, so a record added there
// needs its line here too.
HALVO_JSON_RECORD_INSTANCE(halvo::time_tracking::Activity);
HALVO_JSON_RECORD_INSTANCE(halvo::time_tracking::TrackingSession);
