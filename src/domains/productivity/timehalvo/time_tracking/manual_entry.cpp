#include <chrono>
#include <cstdint>

#include "domains/productivity/timehalvo/time_tracking/tracking_sessions.h"
#include "domains/productivity/timehalvo/time_tracking/session_insert.h"
#include "support/result.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::time_tracking {

Result<std::string> manual_end_time(std::string_view start_time, std::int64_t duration_minutes) {
  auto start = time::parse_rfc3339(start_time);
  if (!start) return fail(start.error().context("invalid startTime: "));
  // The end's wall-clock reading in the start's offset must lie in the years the readers take.
  // A 64-bit count of minutes is at most about 1.8e13 years: the sum cannot overflow.
  const time::OffsetDateTime finish{start->instant + std::chrono::minutes(duration_minutes), start->offset_seconds};
  if (!time::is_supported(finish.instant + std::chrono::seconds(finish.offset_seconds)))
    return fail("invalid durationMinutes: the end of the session lies beyond the supported time range");
  return time::to_rfc3339(finish);
}

Result<TrackingSession> insert_tracking_session(const Outside& outside, std::string workspace, std::string aspect, std::string start_time,
                                                std::int64_t duration_minutes, std::optional<std::string> notes) {
  HALVO_ASSIGN_OR_RETURN(auto end_time, manual_end_time(start_time, duration_minutes));
  // A generic value: written with its keys in byte order.
  json::Value row = json::Value::object();
  row["workspace"] = std::move(workspace);
  row["aspect"] = std::move(aspect);
  row["start_time"] = std::move(start_time);
  row["end_time"] = std::move(end_time);
  row["notes"] = notes ? json::Value(std::move(*notes)) : json::Value(nullptr);
  auto stored = insert_session_json(outside, row);
  if (!stored) return fail(stored.error().context("Failed to insert session: "));
  return stored;
}

}  // namespace halvo::time_tracking
