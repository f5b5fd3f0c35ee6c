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

using shell::Call;

Result<uuid::Uuid> checked_session_id(std::string_view text) {
  auto id = uuid::parse(text);
  if (!id) return fail("Invalid session_id format: " + id.error());
  return *id;
}

// Stored with the session id in its canonical text.
Result<std::string> save_session_input_cmd(Call& call) {
  auto input = call.arg<SessionInput>("input");
  HALVO_TRY(input);
  auto id = checked_session_id(input->session_id);
  HALVO_TRY(id);
  input->session_id = id->to_string();
  auto client = new_supabase_client();
  HALVO_TRY(client);
  HALVO_TRY(insert_session_input(*client, *input));
  return shell::answer();
}

// The filter carries the id as the caller wrote it.
Result<std::string> get_session_inputs_cmd(Call& call) {
  auto session_id = call.arg<std::string>("sessionId");
  HALVO_TRY(session_id);
  HALVO_TRY(checked_session_id(*session_id));
  auto client = new_supabase_client();
  HALVO_TRY(client);
  auto inputs = get_session_inputs(*client, *session_id);
  HALVO_TRY(inputs);
  return json::to_text(*inputs);
}

}  // namespace

void register_input_commands(shell::Dispatcher& d) {
  shell::Room room(d, kRoutineSessions);
  using namespace shell::params;
  room.async("save_session_input_cmd", {app_handle("app"), arg("input")}, save_session_input_cmd);
  room.async("get_session_inputs_cmd", {app_handle("app"), arg("sessionId")}, get_session_inputs_cmd);
}

}  // namespace halvo::lumen_day
