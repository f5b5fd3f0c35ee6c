/*
 * Binds the four session commands to the dispatcher. The two that create sessions read their
 * arguments from the call by hand, while update and fetch leave that to shell::handle. Each
 * handler passes its result through session_answer or text_answer, which turn a success into the
 * answer text and hand an error on.
 */
#include "domains/productivity/timehalvo/time_tracking/command.h"

#include <array>

#include "domains/productivity/timehalvo/time_tracking/register.h"
#include "domains/productivity/timehalvo/time_tracking/subsystem.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"

namespace halvo::time_tracking {
namespace {

Result<std::string> session_answer(Result<TrackingSession> r) {
  if (!r) return fail(std::move(r.error()));
  return write_tracking_session(*r);
}

// Quoting makes the text a JSON string. Fetched rows are JSON already, so an empty list [] goes
// out as "[]" and the receiver has to parse it a second time.
Result<std::string> text_answer(Result<std::string> r) {
  if (!r) return fail(std::move(r.error()));
  return json::quote(*r);
}

// The required text arguments under `keys`, read in that order; the first
// failure ends the reading.
template <std::size_t N>
Result<std::array<std::string, N>> texts(shell::Call& call, const char* const (&keys)[N]) {
  // N comes from the number of keys, so the array always matches the list. On a failure the values
  // read so far are dropped and the caller gets only the error.
  std::array<std::string, N> out;
  for (std::size_t i = 0; i < N; ++i) {
    auto v = call.arg<std::string>(keys[i]);
    if (!v) return fail(std::move(v.error()));
    out[i] = std::move(*v);
  }
  return out;
}

}  // namespace

void register_tracking_commands(shell::Dispatcher& d) {
  shell::Room room(d, kTimeTracking);
  using namespace shell::params;
  room.async("start_tracking", {app_handle("app"), arg("id"), arg("workspace"), arg("aspect"), arg("startTime"), arg("createdAt")}, [](shell::Call& call) -> Result<std::string> {
    auto a = texts(call, {"id", "workspace", "aspect", "startTime", "createdAt"});
    if (!a) return fail(std::move(a.error()));
    // The names bind by position to the keys above. All five are strings, so a swapped pair would
    // still compile and put values in the wrong fields.
    auto& [id, workspace, aspect, start_time, created_at] = *a;
    return session_answer(start_tracking(std::move(id), std::move(workspace), std::move(aspect), std::move(start_time),
                                         std::move(created_at)));
  });
  room.async("insert_tracking_session", {app_handle("app"), arg("workspace"), arg("aspect"), arg("startTime"), arg("durationMinutes"), opt("notes")}, [](shell::Call& call) -> Result<std::string> {
    auto a = texts(call, {"workspace", "aspect", "startTime"});
    if (!a) return fail(std::move(a.error()));
    auto& [workspace, aspect, start_time] = *a;
    // Read after the texts, so with both a bad "aspect" and a bad "durationMinutes" the error
    // names the former.
    auto minutes = call.arg<std::int64_t>("durationMinutes");
    if (!minutes) return fail(std::move(minutes.error()));
    // Two layers: the result tells whether reading worked, and the optional inside it whether
    // there are notes.
    auto notes = call.opt<std::string>("notes");
    if (!notes) return fail(std::move(notes.error()));
    return session_answer(insert_tracking_session(std::move(workspace), std::move(aspect), std::move(start_time),
                                                  *minutes, std::move(*notes)));
  });
  // The names at the end pair with the lambda's parameters by position, so both lists must change
  // together.
  room.async("update_tracking_session", shell::handle([](shell::App&, std::optional<std::string> id, std::string end_time, std::optional<std::string> notes) -> Result<std::string> {
    return text_answer(update_tracking_session(std::move(id), std::move(end_time), std::move(notes)));
  }, {"app", "id", "endTime", "notes"}));
  room.async("fetch_tracking_sessions", shell::handle([](shell::App&) -> Result<std::string> { return text_answer(fetch_tracking_sessions()); }, {"app"}));
}

}  // namespace halvo::time_tracking
