/*
 * Writes routine sessions to the hosted table and rebuilds them from its rows. Insert and update
 * share session_row_body, so both send the same members. Reading goes through SupabaseSession,
 * whose texts are then turned into types, steps and times in one of two ways: leniently for the
 * active session, where unknown steps are passed over, and strictly for completed ones, where an
 * unknown step refuses the row. Errors of the active session reach the caller, while a completed
 * row that fails is left out of the list.
 */
#include "domains/productivity/lumen_day/backend/session_rows.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::lumen_day {
namespace {

constexpr std::string_view kSessions = "/sessions";
// 365 days of 86,400 seconds. A span that holds a leap day therefore starts one calendar day later
// than the same date a year back.
constexpr auto kYear = std::chrono::seconds(31'536'000);

// A UUID's text holds only hex digits and hyphens, so it needs no percent-encoding.
std::string id_filter(const uuid::Uuid& id) { return std::string(kSessions) + "?id=eq." + id.to_string(); }

// Holds the value at the nearest limit where a plain cast would change it: 3,000,000,000 becomes
// 2,147,483,647.
std::int32_t clamp_i32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

Result<time::Instant> instant(std::string_view text) {
  HALVO_ASSIGN_OR_RETURN(auto t, time::parse_rfc3339(text));
  return t.instant;
}

}  // namespace

std::string session_row_body(const Session& s, const time::Clock& clock) {
  json::OrderedValue body;
  body["session_type"] = type_text(s.session_type);
  body["state"] = state_text(s.state);
  body["start_time"] = time::to_rfc3339_z(s.start_time);
  // A session without an end writes null, so the member is present in each body.
  body["end_time"] = s.end_time ? json::OrderedValue(time::to_rfc3339_z(*s.end_time)) : nullptr;
  body["duration_seconds"] = clamp_i32(session_elapsed_seconds(s, clock));
  // Made an array before the loop so that a session with no completed steps writes [] and not
  // null.
  auto steps = json::OrderedValue::array();
  for (auto step : s.completed_steps) steps.push_back(step_text(step));
  body["completed_steps"] = std::move(steps);
  return json::write(body);
}

Result<uuid::Uuid> insert_session_row(const SupabaseClient& client, const Session& session,
                                      const time::Clock& clock) {
  auto request = client.rest.post(kSessions, session_row_body(session, clock));
  // Asks the service to answer with the stored row, which is where the id assigned by the table is
  // found.
  request.header("Prefer", "return=representation");
  HALVO_ASSIGN_OR_RETURN(auto response, client.rest.send(request));
  if (!response.success()) return fail(status_body_failure("Failed to save session: ", response));
  // An answer that does not parse, is empty or has no usable id is no error yet: control falls
  // through to the session's own id. An id from the table wins over that one.
  if (auto rows = json::from_text<std::vector<json::Value>>(response.text()); rows && !rows->empty()) {
    const auto& first = rows->front();
    if (first.is_object()) {
      auto it = first.find("id");
      if (it != first.end() && it->is_string())
        if (auto id = uuid::parse(it->get_ref<const std::string&>())) return *id;
    }
  }
  if (session.id) return *session.id;
  return fail("Failed to get session ID from response");
}

Status update_session_row(const SupabaseClient& client, const Session& session, const time::Clock& clock) {
  // The row is picked by id alone, so without one there is nothing to filter on and the call stops
  // before sending.
  if (!session.id) return fail("Session has no ID");
  HALVO_ASSIGN_OR_RETURN(auto response, client.rest.send(client.rest.patch(id_filter(*session.id), session_row_body(session, clock))));
  if (!response.success()) return fail(status_failure("Failed to update session: ", response));
  return {};
}

// Checks type, state, id, start and end in that order and returns the first failure, so a row with
// several faults reports just one. The type must be known before the current step, since the
// fallback step comes from that type's flow.
Result<Session> session_from_active_row(const SupabaseSession& row) {
  Session s;
  auto type = type_from_text(row.session_type);
  if (!type) return fail("Invalid session type: " + text::quoted_start(row.session_type));
  auto state = state_from_text(row.state);
  if (!state) return fail("Invalid session state: " + text::quoted_start(row.state));
  auto id = uuid::parse(row.id);
  if (!id) return fail(id.error().context("Invalid session ID: "));
  auto start = instant(row.start_time);
  if (!start) return fail(start.error().context("Invalid start_time: "));
  if (row.end_time) {
    auto end = instant(*row.end_time);
    if (!end) return fail(end.error().context("Invalid end_time: "));
    s.end_time = *end;
  }
  s.id = *id;
  s.session_type = *type;
  s.state = *state;
  s.start_time = *start;
  // A text that names no step is skipped, so the session can hold fewer completed steps than the
  // row.
  for (const auto& text : row.completed_steps)
    if (auto step = step_from_text(text)) s.completed_steps.push_back(*step);
  auto current = row.current_step ? step_from_text(*row.current_step) : std::nullopt;
  // A missing and an unknown current step are treated alike: both put the session on the first
  // step of its flow.
  s.current_step = current ? *current : flow_of(*type).front();
  return s;
}

Result<std::optional<Session>> get_active_session_row(const SupabaseClient& client) {
  HALVO_ASSIGN_OR_RETURN(auto response, client.rest.send(client.rest.get(std::string(kSessions) + "?state=eq.active")));
  if (!response.success()) return fail(status_body_failure("Failed to get active session: ", response));
  const std::string body = response.text();
  // Blank text is not JSON and would fail the parse below, so it is answered first as no active
  // session.
  if (text::trim(body).empty()) return std::optional<Session>{};
  auto rows = json::from_text<std::vector<SupabaseSession>>(body);
  if (!rows) return fail(rows.error().context("Failed to parse Supabase response: "));
  if (rows->empty()) return std::optional<Session>{};
  // Only the first row is converted; further active rows are not looked at.
  HALVO_ASSIGN_OR_RETURN(auto s, session_from_active_row(rows->front()));
  return std::optional<Session>(std::move(s));
}

// Unlike the lenient conversion, one unknown step text, current or completed, refuses the whole
// row. Errors in the times and the id come back without a context of their own.
Result<Session> parse_supabase_session(const json::Value& value) {
  HALVO_ASSIGN_OR_RETURN(auto row, json::from_value<SupabaseSession>(value));
  Session s;
  auto type = type_from_text(row.session_type);
  if (!type) return fail("Invalid session type: " + text::quoted_start(row.session_type));
  auto state = state_from_text(row.state);
  if (!state) return fail("Invalid session state: " + text::quoted_start(row.state));
  s.session_type = *type;
  s.state = *state;
  // The default is set first and replaced only when the row names a step. An absent current step
  // is therefore accepted, while one that names no step is an error.
  s.current_step = flow_of(*type).front();
  if (row.current_step) {
    auto step = step_from_text(*row.current_step);
    if (!step) return fail("Invalid current step: " + text::quoted_start(*row.current_step));
    s.current_step = *step;
  }
  HALVO_ASSIGN_OR_RETURN(auto start, instant(row.start_time));
  s.start_time = start;
  if (row.end_time) {
    HALVO_ASSIGN_OR_RETURN(auto end, instant(*row.end_time));
    s.end_time = end;
  }
  HALVO_ASSIGN_OR_RETURN(auto id, uuid::parse(row.id));
  s.id = id;
  for (const auto& given : row.completed_steps) {
    auto step = step_from_text(given);
    if (!step) return fail("Invalid step: " + text::quoted_start(given));
    s.completed_steps.push_back(*step);
  }
  return s;
}

// Taken from the given clock, so a fixed clock gives a fixed bound.
std::string completed_since_text(const time::Clock& clock) {
  return time::format(clock.now() - kYear, "%Y-%m-%dT%H:%M:%S%.3fZ");
}

Result<std::vector<Session>> get_completed_sessions_since(const SupabaseClient& client, const time::Clock& clock) {
  auto path = std::string(kSessions) + "?state=eq.completed&start_time=gte." + completed_since_text(clock) +
              "&order=start_time.desc";
  // A year of sessions can pass the most rows the service hands out at once.
  HALVO_ASSIGN_OR_RETURN(auto text, read_all_rows(client, path, "Failed to get completed sessions: ", true));
  // Read as plain values first, so that a row of the wrong shape is dropped by the loop below
  // instead of failing the whole list.
  auto rows = json::from_text<std::vector<json::Value>>(text);
  if (!rows) return fail(http::decode_error(rows.error()));
  std::vector<Session> sessions;
  // The reason a row was refused is dropped with it, so the result can be shorter than the answer
  // with no sign of it.
  for (const auto& row : *rows)
    if (auto s = parse_supabase_session(row)) sessions.push_back(std::move(*s));
  return sessions;
}

Status delete_session_row(const SupabaseClient& client, const uuid::Uuid& id) {
  auto request = client.rest.del(id_filter(id));
  request.header("Prefer", "return=representation");
  HALVO_ASSIGN_OR_RETURN(auto response, client.rest.send(request));
  // The status alone decides; the rows that the Prefer header asks for are not read on success.
  if (!response.success()) return fail(status_body_failure("Failed to delete session: ", response));
  return {};
}

}  // namespace halvo::lumen_day

// Provides the JSON code for the row type that the header declares as extern.
HALVO_JSON_RECORD_INSTANCE(halvo::lumen_day::SupabaseSession);
