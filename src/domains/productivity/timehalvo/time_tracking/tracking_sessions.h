#pragma once
// The session commands of time tracking, over the table `timehalvo` of the
// hosted database's REST interface. Each runs as its own task; none keeps
// state between calls.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domains/productivity/timehalvo/time_tracking/tracking_records.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::time_tracking {

// start_tracking: inserts the open session built from the texts as received and answers it.
// Error: "Failed to insert session: " + the insertion's error.
// Every command's requests go through the room's HTTP client (`outside`).
Result<TrackingSession> start_tracking(const Outside& outside, std::string id, std::string workspace, std::string aspect,
                                       std::string start_time, std::string created_at);

// The end of a session entered by hand: start (RFC 3339 with offset) plus the minutes, written
// in the start's offset ("+00:00" for a zero offset) with 0, 3, 6 or 9 fraction digits.
// Errors: "invalid startTime: <reason>", "invalid durationMinutes: ..." for an end beyond the
// time line.
Result<std::string> manual_end_time(std::string_view start_time, std::int64_t duration_minutes);

// insert_tracking_session: inserts a finished session and answers the row the table stored.
Result<TrackingSession> insert_tracking_session(const Outside& outside, std::string workspace, std::string aspect, std::string start_time,
                                                std::int64_t duration_minutes, std::optional<std::string> notes);

// update_tracking_session: writes end_time and notes into the named row, or into the newest
// open one when no id is given; then emits `tracking_stopped` with the row's id and switches
// the buzzer LEDs off. "Session updated successfully", or "No active session found" (no open
// row), "No session found" (no row matched), the settings error, the HTTP client's text,
// "Supabase error <code> <reason>: <body>".
Result<std::string> update_tracking_session(const Outside& outside, std::optional<std::string> id, std::string end_time,
                                            std::optional<std::string> notes);

// The row-writing half of update_tracking_session: answers the id of the row it ended, with
// its errors; emits nothing and leaves the LEDs alone.
Result<std::string> write_session_end(const Outside& outside, std::optional<std::string> id, std::string end_time,
                                      std::optional<std::string> notes);

// fetch_tracking_sessions: the JSON array text of every row (all columns), read in pages.
Result<std::string> fetch_tracking_sessions(const Outside& outside);

// Rows asked for per page when listing.
inline constexpr long kSessionPageSize = 1000;

}  // namespace halvo::time_tracking
