#include "domains/productivity/timehalvo/time_tracking/command.h"

#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"

namespace halvo::tracking {
namespace {

Result<std::string> session_answer(Result<TrackingSession> r) {
  if (!r) return fail(std::move(r.error()));
  return write_tracking_session(*r);
}

Result<std::string> text_answer(Result<std::string> r) {
  if (!r) return fail(std::move(r.error()));
  return json::quote(*r);
}

}  // namespace

void register_tracking_commands(shell::Dispatcher& d) {
  d.bind("start_tracking", [](shell::Call& call) -> Result<std::string> {
    auto id = call.arg<std::string>("id");
    if (!id) return fail(std::move(id.error()));
    auto workspace = call.arg<std::string>("workspace");
    if (!workspace) return fail(std::move(workspace.error()));
    auto aspect = call.arg<std::string>("aspect");
    if (!aspect) return fail(std::move(aspect.error()));
    auto start_time = call.arg<std::string>("startTime");
    if (!start_time) return fail(std::move(start_time.error()));
    auto created_at = call.arg<std::string>("createdAt");
    if (!created_at) return fail(std::move(created_at.error()));
    return session_answer(start_tracking(std::move(*id), std::move(*workspace), std::move(*aspect),
                                         std::move(*start_time), std::move(*created_at)));
  });
  d.bind("insert_tracking_session", [](shell::Call& call) -> Result<std::string> {
    auto workspace = call.arg<std::string>("workspace");
    if (!workspace) return fail(std::move(workspace.error()));
    auto aspect = call.arg<std::string>("aspect");
    if (!aspect) return fail(std::move(aspect.error()));
    auto start_time = call.arg<std::string>("startTime");
    if (!start_time) return fail(std::move(start_time.error()));
    auto minutes = call.arg<std::int64_t>("durationMinutes");
    if (!minutes) return fail(std::move(minutes.error()));
    auto notes = call.opt<std::string>("notes");
    if (!notes) return fail(std::move(notes.error()));
    return session_answer(insert_tracking_session(std::move(*workspace), std::move(*aspect), std::move(*start_time),
                                                  *minutes, std::move(*notes)));
  });
  d.bind("update_tracking_session", [](shell::Call& call) -> Result<std::string> {
    auto id = call.opt<std::string>("id");
    if (!id) return fail(std::move(id.error()));
    auto end_time = call.arg<std::string>("endTime");
    if (!end_time) return fail(std::move(end_time.error()));
    auto notes = call.opt<std::string>("notes");
    if (!notes) return fail(std::move(notes.error()));
    return text_answer(update_tracking_session(std::move(*id), std::move(*end_time), std::move(*notes)));
  });
  d.bind("fetch_tracking_sessions",
         [](shell::Call&) -> Result<std::string> { return text_answer(fetch_tracking_sessions()); });
}

}  // namespace halvo::tracking
