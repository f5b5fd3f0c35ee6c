// Inputs go straight to the table: the session manager is neither asked nor
// changed, and the session itself is not looked up.
#include "domains/productivity/lumen_day/backend/session_inputs.h"
#include "domains/productivity/lumen_day/register.h"
#include "domains/productivity/lumen_day/subsystem.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::lumen_day {
namespace {

Result<uuid::Uuid> checked_session_id(std::string_view text) {
  auto id = uuid::parse(text);
  if (!id) return fail("Invalid session_id format: " + id.error());
  return *id;
}

// Stored with the session id in its canonical text.
Result<std::string> save_session_input_cmd(shell::App&, SessionInput input) {
  auto id = checked_session_id(input.session_id);
  HALVO_TRY(id);
  input.session_id = id->to_string();
  auto client = new_supabase_client();
  HALVO_TRY(client);
  HALVO_TRY(insert_session_input(*client, input));
  return shell::answer();
}

// The filter carries the id as the caller wrote it.
Result<std::string> get_session_inputs_cmd(shell::App&, std::string session_id) {
  HALVO_TRY(checked_session_id(session_id));
  auto client = new_supabase_client();
  HALVO_TRY(client);
  auto inputs = get_session_inputs(*client, session_id);
  HALVO_TRY(inputs);
  return json::to_text(*inputs);
}

}  // namespace

void register_input_commands(shell::Dispatcher& d) {
  shell::Room room(d, kRoutineSessions);
  room.async("save_session_input_cmd", shell::handle(&save_session_input_cmd, {"app", "input"}));
  room.async("get_session_inputs_cmd", shell::handle(&get_session_inputs_cmd, {"app", "sessionId"}));
}

}  // namespace halvo::lumen_day
