/*
 * Opens a time-tracking session by building the record from the caller's texts, inserting it
 * through the REST interface and handing the same record back. One log origin serves the start,
 * failure and success lines.
 */
#include <fmt/format.h>

#include "domains/productivity/timehalvo/time_tracking/tracking_sessions.h"
#include "domains/productivity/timehalvo/time_tracking/session_insert.h"
#include "domains/productivity/timehalvo/time_tracking/session_rest.h"

namespace halvo::time_tracking {

Result<TrackingSession> start_tracking(const Outside& outside, std::string id, std::string workspace, std::string aspect,
                                       std::string start_time, std::string created_at) {
  const auto at = origin("start_tracking");
  log::info(kLogDomain, at,
            fmt::format("Starting time tracking session - ID: {}, Workspace: {}, Aspect: {}, Start Time: {}", id,
                        workspace, aspect, start_time));
  // The parameters are moved from here on, so later log lines must read the session's fields. The
  // empty end_time is what marks the row as open for newest_open_row.
  TrackingSession session{.id = std::move(id),
                          .workspace = std::move(workspace),
                          .aspect = std::move(aspect),
                          .start_time = std::move(start_time),
                          .end_time = std::nullopt,
                          .notes = std::nullopt,
                          .created_at = std::move(created_at)};
  auto inserted = insert_session(outside, session);
  if (!inserted) {
    log::error(kLogDomain, at,
               fmt::format("Failed to start time tracking session - ID: {}, Error: {}", session.id, inserted.error().text()));
    // The log line above carries the bare error text; only the caller's copy gets the prefix.
    return fail(inserted.error().context("Failed to insert session: "));
  }
  log::info(kLogDomain, at,
            fmt::format("Time tracking session started successfully - ID: {}, Workspace: {}, Aspect: {}", session.id,
                        session.workspace, session.aspect));
  // This is the record as sent, since the insertion does not ask for the stored row.
  return session;
}

}  // namespace halvo::time_tracking
