#pragma once
// The two records in which rows of the time-tracking table `timehalvo` travel.
//
//   Activity         a tracked row as the dashboard reads it back (with the length the table
//                    computes, no creation time).
//   TrackingSession  a session as the session commands send it and hand it to the front end
//                    (with the creation time, no length).
//
// Both read a row object (unknown members ignored, optional members null or absent) or an
// array of exactly their seven values in field order; the error texts are the JSON record
// layer's ("missing field `id`", "invalid length 6, expected struct Activity with 7 elements").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json/json.h"
#include "support/result.h"

namespace halvo::time_tracking {

struct Activity {
  std::string id;
  std::string workspace;
  std::string aspect;
  std::string start_time;
  std::optional<std::string> end_time;
  std::optional<std::int64_t> duration_seconds;
  std::optional<std::string> notes;

  bool operator==(const Activity&) const = default;
};

struct TrackingSession {
  std::string id;
  std::string workspace;
  std::string aspect;
  std::string start_time;
  std::optional<std::string> end_time;
  std::optional<std::string> notes;
  std::string created_at;

  bool operator==(const TrackingSession&) const = default;
};

// The columns readers of Activity rows ask for.
inline constexpr std::string_view kActivityColumns = "id,workspace,aspect,start_time,end_time,duration_seconds,notes";

// One JSON array of rows (blanks around it allowed) as Activity rows, in array order.
Result<std::vector<Activity>> read_activity_list(std::string_view body);

// Compact JSON object, keys in field order, absent optional fields as null.
std::string write_tracking_session(const TrackingSession& session);
Result<TrackingSession> read_tracking_session(const json::Value& value);
Result<std::vector<TrackingSession>> read_tracking_session_list(const json::Value& value);

}  // namespace halvo::time_tracking

HALVO_JSON_EXTERN_RECORD_OF(halvo::time_tracking, Activity,
                            HALVO_FIELDS(id, workspace, aspect, start_time, end_time, duration_seconds, notes));

HALVO_JSON_EXTERN_RECORD_OF(halvo::time_tracking, TrackingSession,
                            HALVO_FIELDS(id, workspace, aspect, start_time, end_time, notes, created_at));
