#include "domains/productivity/timehalvo/time_tracking/command.h"

#include <array>

#include "domains/productivity/timehalvo/time_tracking/register.h"
#include "domains/productivity/timehalvo/time_tracking/subsystem.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::time_tracking {
namespace {

Result<std::string> session_answer(Result<TrackingSession> r) {
  HALVO_TRY(std::move(r));
  return write_tracking_session(*r);
}

Result<std::string> text_answer(Result<std::string> r) {
  HALVO_TRY(std::move(r));
  return json::quote(*r);
}

// The required text arguments under `keys`, read in that order; the first
// failure ends the reading.
template <std::size_t N>
Result<std::array<std::string, N>> texts(shell::Call& call, const char* const (&keys)[N]) {
  std::array<std::string, N> out;
  for (std::size_t i = 0; i < N; ++i) {
    auto v = call.arg<std::string>(keys[i]);
    HALVO_TRY(std::move(v));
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
    HALVO_TRY(std::move(a));
    auto& [id, workspace, aspect, start_time, created_at] = *a;
    return session_answer(start_tracking(std::move(id), std::move(workspace), std::move(aspect), std::move(start_time),
                                         std::move(created_at)));
  });
  room.async("insert_tracking_session", {app_handle("app"), arg("workspace"), arg("aspect"), arg("startTime"), arg("durationMinutes"), opt("notes")}, [](shell::Call& call) -> Result<std::string> {
    auto a = texts(call, {"workspace", "aspect", "startTime"});
    HALVO_TRY(std::move(a));
    auto& [workspace, aspect, start_time] = *a;
    auto minutes = call.arg<std::int64_t>("durationMinutes");
    HALVO_TRY(std::move(minutes));
    auto notes = call.opt<std::string>("notes");
    HALVO_TRY(std::move(notes));
    return session_answer(insert_tracking_session(std::move(workspace), std::move(aspect), std::move(start_time),
                                                  *minutes, std::move(*notes)));
  });
  room.async("update_tracking_session", {app_handle("app"), opt("id"), arg("endTime"), opt("notes")}, [](shell::Call& call) -> Result<std::string> {
    auto id = call.opt<std::string>("id");
    HALVO_TRY(std::move(id));
    auto end_time = call.arg<std::string>("endTime");
    HALVO_TRY(std::move(end_time));
    auto notes = call.opt<std::string>("notes");
    HALVO_TRY(std::move(notes));
    return text_answer(update_tracking_session(std::move(*id), std::move(*end_time), std::move(*notes)));
  });
  room.async("fetch_tracking_sessions", {app_handle("app")},
             [](shell::Call&) -> Result<std::string> { return text_answer(fetch_tracking_sessions()); });
}

}  // namespace halvo::time_tracking
