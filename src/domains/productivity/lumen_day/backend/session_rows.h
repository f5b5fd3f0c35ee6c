#pragma once
// The hosted table `sessions`: one row per routine session. A row is written
// from the session ({"session_type","state","start_time","end_time",
// "duration_seconds","completed_steps"}: neither the id, which the table
// assigns, nor the current step) and read back as a SupabaseSession.
#include <optional>
#include <string>
#include <vector>

#include "domains/productivity/lumen_day/backend/supabase.h"
#include "domains/productivity/lumen_day/models/session.h"
#include "support/json/json.h"
#include "support/result.h"
#include "support/time/clock.h"

namespace halvo::lumen_day {

// One row as the table answers it; every value still text.
struct SupabaseSession {
  std::string id;
  std::string session_type;
  std::string state;
  std::optional<std::string> current_step;
  std::vector<std::string> completed_steps;
  std::string start_time;
  std::optional<std::string> end_time;
};

// The body of an insert or update (compact JSON object).
std::string session_row_body(const Session& session, const time::Clock& clock);

// POST with "Prefer: return=representation"; the id of the stored row, or the
// session's own when the answer names none. Errors: "Failed to save session:
// <status> - <body>", "Failed to get session ID from response".
Result<uuid::Uuid> insert_session_row(const SupabaseClient& client, const Session& session,
                                      const time::Clock& clock);

// PATCH of the session's row. Errors: "Session has no ID" (nothing sent),
// "Failed to update session: <status>".
Status update_session_row(const SupabaseClient& client, const Session& session, const time::Clock& clock);

// The first row in state active, as a session on the first step of its flow
// unless the row names another; completed step texts that name no step are
// dropped. Errors: "Failed to get active session: <status> - <body>",
// "Failed to parse Supabase response: <e>", "Invalid session type: <v>",
// "Invalid session state: <v>", "Invalid session ID: <e>",
// "Invalid start_time: <e>", "Invalid end_time: <e>".
Result<std::optional<Session>> get_active_session_row(const SupabaseClient& client);

// The completed rows started within the last 365 days, newest first; rows
// that do not read strictly as sessions are left out. Error: "Failed to get
// completed sessions: <status> - <body>", or the decoding text.
Result<std::vector<Session>> get_completed_sessions_since(const SupabaseClient& client, const time::Clock& clock);

// DELETE of the row with "Prefer: return=representation".
// Error: "Failed to delete session: <status> - <body>".
Status delete_session_row(const SupabaseClient& client, const uuid::Uuid& id);

// The strict reading of one row (used for completed sessions).
Result<Session> parse_supabase_session(const json::Value& row);
// The lenient conversion of a read row (used for the active session).
Result<Session> session_from_active_row(const SupabaseSession& row);

// The "since" bound of the completed-sessions query: now minus 365 days,
// "%Y-%m-%dT%H:%M:%S.mmmZ".
std::string completed_since_text(const time::Clock& clock);

}  // namespace halvo::lumen_day

HALVO_JSON_EXTERN_RECORD_OF(halvo::lumen_day, SupabaseSession,
                            HALVO_FIELDS(id, session_type, state, current_step, completed_steps, start_time, end_time));
