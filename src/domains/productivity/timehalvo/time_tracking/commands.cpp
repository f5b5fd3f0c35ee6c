// The rows of the session commands of time tracking.
#include "domains/productivity/timehalvo/time_tracking/tracking_sessions.h"

#include <array>

#include "domains/productivity/timehalvo/time_tracking/register.h"
#include "domains/productivity/timehalvo/time_tracking/subsystem.h"
#include "platform/outside/outside.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::time_tracking {
namespace {

// HALVO_TRY returns early with the error, so the dereference below is reached only with a session
// present.
Result<std::string> session_answer(Result<TrackingSession> r) {
  HALVO_TRY(r);
  return write_tracking_session(*r);
}

// The text goes out as a JSON string. For update that is a plain message, but fetched rows are
// JSON already: an empty list [] becomes "[]", to be parsed again by the receiver.
Result<std::string> text_answer(Result<std::string> r) {
  HALVO_TRY(r);
  return json::quote(*r);
}

}  // namespace

void register_tracking_commands(shell::Dispatcher& d, const Outside& outside) {
  shell::Room room(d, kTimeTracking);
  // The names at the end match the parameters after `o` by position. Five of them are strings, so
  // a changed order in one list alone would compile and mix up the fields.
  room.async("start_tracking", shell::handle(outside, [](const Outside& o, shell::App&, std::string id, std::string workspace, std::string aspect, std::string start_time, std::string created_at) -> Result<std::string> {
    return session_answer(start_tracking(o, std::move(id), std::move(workspace), std::move(aspect), std::move(start_time),
                                         std::move(created_at)));
  }, {"app", "id", "workspace", "aspect", "startTime", "createdAt"}));
  // `minutes` is the only number here and goes on unconverted; insert_tracking_session works out
  // the end time from it and rejects one beyond the supported range.
  room.async("insert_tracking_session", shell::handle(outside, [](const Outside& o, shell::App&, std::string workspace, std::string aspect, std::string start_time, std::int64_t minutes, std::optional<std::string> notes) -> Result<std::string> {
    return session_answer(insert_tracking_session(o, std::move(workspace), std::move(aspect), std::move(start_time),
                                                  minutes, std::move(notes)));
  }, {"app", "workspace", "aspect", "startTime", "durationMinutes", "notes"}));
  // `id` and `notes` may be absent, while the end time is required. An absent id is passed on as
  // an empty optional, not as empty text.
  room.async("update_tracking_session", shell::handle(outside, [](const Outside& o, shell::App&, std::optional<std::string> id, std::string end_time, std::optional<std::string> notes) -> Result<std::string> {
    return text_answer(update_tracking_session(o, std::move(id), std::move(end_time), std::move(notes)));
  }, {"app", "id", "endTime", "notes"}));
  // Takes no argument besides the app handle and returns the whole list.
  room.async("fetch_tracking_sessions", shell::handle(outside, [](const Outside& o, shell::App&) -> Result<std::string> { return text_answer(fetch_tracking_sessions(o)); }, {"app"}));
}

}  // namespace halvo::time_tracking
