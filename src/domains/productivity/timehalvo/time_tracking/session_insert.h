#pragma once
// Inserting rows into the time-tracking table through the hosted REST
// interface (connection settings from halvo_supabase_store.json).
#include <string>

#include "domains/productivity/timehalvo/time_tracking/tracking_records.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::time_tracking {

// POSTs the session as its seven-member row, without asking for it back.
// "Session inserted successfully", or the settings error, the HTTP client's
// text, or "Supabase error <code> <reason>: <body>".
Result<std::string> insert_session(const Outside& outside, const TrackingSession& session);

// POSTs `row` as it is with "Prefer: return=representation" and answers the
// first stored row. Errors: the settings error, "Request failed: ...",
// "Failed to parse response: ...", "Failed to deserialize response rows: ...",
// "Supabase returned no rows", "Supabase error <code> <reason>: <body>".
Result<TrackingSession> insert_session_json(const Outside& outside, const json::Value& row);

}  // namespace halvo::time_tracking
