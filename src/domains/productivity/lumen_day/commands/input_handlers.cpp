/*
 * Saves one session input and reads back the inputs of a session. Both handlers check the id first
 * and only then build a database client, so a malformed id fails without the settings being
 * loaded.
 */
#include "domains/productivity/lumen_day/commands/input_handlers.h"

#include "platform/shell/answer.h"
#include "support/result.h"

namespace halvo::lumen_day {
namespace {

Result<uuid::Uuid> checked_session_id(std::string_view text) {
  auto id = uuid::parse(text);
  if (!id) return fail(id.error().context("Invalid session_id format: "));
  return *id;
}

}  // namespace

Result<std::string> save_session_input_cmd(const Outside& outside, shell::App&, SessionInput input) {
  HALVO_ASSIGN_OR_RETURN(auto id, checked_session_id(input.session_id));
  // Replaced before the insert, so different spellings of one UUID, such as upper and lower case,
  // are stored alike.
  input.session_id = id.to_string();
  HALVO_ASSIGN_OR_RETURN(auto client, new_supabase_client(outside));
  HALVO_TRY(insert_session_input(client, input));
  return shell::answer();
}

Result<std::string> get_session_inputs_cmd(const Outside& outside, shell::App&, std::string session_id) {
  // Called for the check alone; the parsed id is dropped.
  HALVO_TRY(checked_session_id(session_id));
  HALVO_ASSIGN_OR_RETURN(auto client, new_supabase_client(outside));
  HALVO_ASSIGN_OR_RETURN(auto inputs, get_session_inputs(client, session_id));
  return json::to_text(inputs);
}

}  // namespace halvo::lumen_day
