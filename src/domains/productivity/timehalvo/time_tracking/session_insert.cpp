/*
 * Inserts one session with a POST to the sessions table, in two forms. insert_session sends a
 * typed session and answers with a fixed text; insert_session_json sends a generic row and returns
 * the session as the service stored it. Both get the client first and treat a request without a
 * response apart from a response with a failed status.
 */
#include "domains/productivity/timehalvo/time_tracking/session_insert.h"

#include <fmt/format.h>

#include "domains/productivity/timehalvo/time_tracking/session_rest.h"
#include "support/result.h"

namespace halvo::time_tracking {

Result<std::string> insert_session(const Outside& outside, const TrackingSession& session) {
  const auto at = origin("insert_session");
  log::info(kLogDomain, at,
            fmt::format("Starting session insertion - ID: {}, Workspace: {}, Aspect: {}", session.id,
                        session.workspace, session.aspect));
  HALVO_ASSIGN_OR_RETURN(auto client, session_client(outside));
  auto request = client.post(kTablePath, write_tracking_session(session));
  log::info(kLogDomain, at,
            fmt::format("Supabase config loaded, preparing request - URL: {}, Has Key: {}", request.url,
                        has_key(client)));
  auto response = client.send(request);
  // No response came back at all, so there is no status or body to report; a refusal by the
  // service is handled further down.
  if (!response) {
    log::error(kLogDomain, at, fmt::format("Request failed - Error: {}", response.error().text()));
    return fail(std::move(response.error().text()));
  }
  if (response->success()) {
    log::info(kLogDomain, at,
              fmt::format("Session inserted successfully - ID: {}, Status: {}", session.id, response->status));
    return std::string("Session inserted successfully");
  }
  const std::string body = response->text();
  log::error(kLogDomain, at,
             fmt::format("Supabase error response - Status: {}, Body: {}, Session ID: {}", response->status, body,
                         session.id));
  return fail(rest::supabase_error_text(*response));
}

Result<TrackingSession> insert_session_json(const Outside& outside, const json::Value& row) {
  const auto at = origin("insert_session_json");
  // Written once, so the logged text and the request body are the same.
  const std::string data = json::write(row);
  log::info(kLogDomain, at, "Starting JSON session insertion - Data: " + data);
  HALVO_ASSIGN_OR_RETURN(auto client, session_client(outside));
  auto request = client.post(kTablePath, data);
  // Asks the service to send the inserted row back. Without it a successful insert has an empty
  // body, and the parsing below would fail.
  request.header("Prefer", "return=representation");
  log::info(kLogDomain, at,
            fmt::format("Supabase config loaded, preparing JSON request - URL: {}, Has Key: {}", request.url,
                        has_key(client)));
  auto response = client.send(request);
  if (!response) {
    log::error(kLogDomain, at, fmt::format("Request failed - Error: {}", response.error().text()));
    // insert_tracking_session puts its own prefix in front, so its caller reads "Failed to insert
    // session: Request failed: ..." and can tell this step from the parse errors below.
    return fail(response.error().context("Request failed: "));
  }
  if (!response->success()) {
    const std::string body = response->text();
    log::error(kLogDomain, at,
               fmt::format("Supabase error - Status: {}, Error: {}", http::status_text(response->status), body));
    return fail(rest::supabase_error_text(*response));
  }
  auto parsed = json::parse(response->text());
  if (!parsed) {
    log::error(kLogDomain, at, fmt::format("Failed to parse response - Error: {}", parsed.error().text()));
    return fail(parsed.error().context("Failed to parse response: "));
  }
  // The service answers with an array even for a single row, hence the list reader.
  auto rows = read_tracking_session_list(*parsed);
  if (!rows) {
    log::error(kLogDomain, at, fmt::format("Failed to deserialize response rows - Error: {}", rows.error().text()));
    return fail(rows.error().context("Failed to deserialize response rows: "));
  }
  // A success status does not prove that a row came back, and front() on an empty vector is
  // undefined.
  if (rows->empty()) return fail("Supabase returned no rows");
  // One row was sent, so the first is the one wanted; further rows would be ignored.
  TrackingSession first = std::move(rows->front());
  log::info(kLogDomain, at, "Session inserted successfully - ID: " + first.id);
  return first;
}

}  // namespace halvo::time_tracking
