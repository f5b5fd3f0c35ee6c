/*
 * Runs the session commands against two places, the manager's slot and the hosted sessions table.
 * A changing command alters the slot under the manager's lock, copies the session, releases the
 * lock and sends the copy, so no request is made while others wait for the lock. Starting is the
 * exception in order: it consults the table first, then fills the slot, then inserts the row and
 * swaps the provisional id for the stored one. The status, progress and duration queries read the
 * slot alone.
 */
#include "domains/productivity/lumen_day/commands/session_handlers.h"

#include <array>

#include "domains/productivity/lumen_day/backend/session_rows.h"
#include "platform/outside/outside.h"
#include "platform/shell/answer.h"
#include "support/result.h"

namespace halvo::lumen_day {
namespace {

// The names the front end completes a step with; the step completed is
// always the session's current one. "evening_meditation" names the evening
// flow's last step, which has no name of its own otherwise.
constexpr std::array<std::string_view, 10> kStepNames{
    "meditation",          "affirmations",         "visualization",     "exercise",          "reading",
    "scribing",            "evening_reflection",   "evening_affirmations", "journal_questions", "evening_meditation"};

std::string session_answer(const std::optional<Session>& s) { return s ? write_session(*s) : shell::answer(); }

}  // namespace

// Steps in order: look for an active row, end one of the other type, start in the manager, insert
// the row, adopt its id. A failure before the manager's start leaves the slot untouched; a later
// one goes through withdraw.
Result<std::string> start_routine_session(const Outside& outside,
                                          const shell::Managed<SessionManager>& manager, SessionType type) {
  const auto& clock = manager->clock();
  HALVO_ASSIGN_OR_RETURN(auto client, new_supabase_client(outside));
  auto active = get_active_session_row(client);
  if (!active) return fail(active.error().context("Failed to check for active sessions in database: "));
  if (*active) {
    // A copy, since it is marked completed before being written back to its row.
    Session found = **active;
    if (found.session_type == type)
      return fail("A session is already active in the database (ID: " + (found.id ? found.id->to_string() : "") +
                  "). Please complete or stop the current session first.");
    mark_session_completed(found, clock);
    HALVO_TRY(update_session_row(client, found, clock));
  }
  Session copy;
  {
    // The braces end the hold before the insert request below.
    auto held = manager->hold();
    HALVO_ASSIGN_OR_RETURN(auto started, held.start_session(type));
    copy = std::move(started);
  }
  // This id marks the session as ours until the table has given it the final one, and
  // start_session must have set it.
  const uuid::Uuid provisional = *copy.id;
  // A session whose row could not be stored is taken back out, so that later
  // steps are not written to a row that does not exist.
  auto withdraw = [&](std::string error) -> Result<std::string> {
    auto held = manager->hold();
    // The lock was free during the request, so another command may have emptied or refilled the
    // slot. Only the session started here is removed.
    if (held.holds(provisional)) held.slot().reset();
    return fail(std::move(error));
  };
  // From here on the manager holds the session, so errors must go through withdraw; the returning
  // macros would leave it in the slot without a row.
  auto second = new_supabase_client(outside);
  if (!second) return withdraw(second.error().text());
  auto id = insert_session_row(*second, copy, clock);
  if (!id) return withdraw(id.error().text());
  copy.id = *id;
  {
    auto held = manager->hold();
    // Same check as in withdraw: if the session left the slot meanwhile, another one must not
    // receive this id. The answer carries the stored id either way.
    if (held.holds(provisional)) held.slot()->id = *id;
  }
  return write_session(copy);
}

Result<std::string> complete_step(const Outside& outside,
                                  shell::Managed<SessionManager> manager, shell::App&, std::string step) {
  if (std::find(kStepNames.begin(), kStepNames.end(), step) == kStepNames.end()) return fail("Invalid step");
  const auto& clock = manager->clock();
  Session copy;
  {
    auto held = manager->hold();
    auto& slot = held.slot();
    if (!slot) return fail("No active session");
    complete_session_step(*slot, slot->current_step, clock);
    // The slot may change once the lock is released, so the row is written from this copy.
    copy = *slot;
  }
  HALVO_ASSIGN_OR_RETURN(auto client, new_supabase_client(outside));
  HALVO_TRY(update_session_row(client, copy, clock));
  return shell::answer();
}

Result<std::string> finish_session(const Outside& outside, shell::Managed<SessionManager> manager, shell::App&) {
  // The hold is a temporary that ends before the client is built, so the request runs without the
  // lock.
  HALVO_ASSIGN_OR_RETURN(auto done, manager->hold().complete_session());
  HALVO_ASSIGN_OR_RETURN(auto client, new_supabase_client(outside));
  HALVO_TRY(update_session_row(client, done, manager->clock()));
  return write_session(done);
}

Result<std::string> stop_session(const Outside& outside, shell::Managed<SessionManager> manager, shell::App&) {
  HALVO_ASSIGN_OR_RETURN(auto cancelled, manager->hold().cancel_session());
  // Without an id there is no row to delete, and no client is needed.
  if (!cancelled.id) return write_session(cancelled);
  HALVO_ASSIGN_OR_RETURN(auto client, new_supabase_client(outside));
  HALVO_TRY(delete_session_row(client, *cancelled.id));
  return write_session(cancelled);
}

Result<std::string> set_session_state(const Outside& outside,
                                      const shell::Managed<SessionManager>& manager, SessionState state) {
  Session copy;
  {
    auto held = manager->hold();
    auto& slot = held.slot();
    if (!slot) return fail("No active session");
    // The new state is set whatever the previous one was.
    slot->state = state;
    copy = *slot;
  }
  HALVO_ASSIGN_OR_RETURN(auto client, new_supabase_client(outside));
  HALVO_TRY(update_session_row(client, copy, manager->clock()));
  return shell::answer();
}

Result<std::string> get_current_session(shell::Managed<SessionManager> manager) {
  // The temporary hold lasts until the return expression is finished, so the session is written
  // out under the lock.
  return session_answer(manager->hold().slot());
}

Result<std::string> get_session_status(shell::Managed<SessionManager> manager) {
  auto held = manager->hold();
  const auto& slot = held.slot();
  if (!slot)
    return std::string(R"({"has_active_session":false,"session":null,"progress":null,"duration_seconds":null})");
  auto progress = held.progress();
  // The parts are JSON text already and are joined as they are. The four keys must stay the same
  // as in the answer without a session above.
  return R"({"has_active_session":true,"session":)" + write_session(*slot) +
         R"(,"progress":)" + (progress ? json::to_text(*progress) : shell::answer()) +
         R"(,"duration_seconds":)" + std::to_string(session_elapsed_seconds(*slot, manager->clock())) + "}";
}

Result<std::string> get_session_progress(shell::Managed<SessionManager> manager) {
  return shell::answer_result(manager->hold().progress());
}

Result<std::string> get_session_duration(shell::Managed<SessionManager> manager) {
  auto held = manager->hold();
  // Having no session is an ordinary answer here, whereas complete_step and set_session_state fail
  // on it.
  if (!held.slot()) return shell::answer();
  return std::to_string(session_elapsed_seconds(*held.slot(), manager->clock()));
}

Result<std::string> has_active_session(const Outside& outside, shell::App&) {
  HALVO_ASSIGN_OR_RETURN(auto client, new_supabase_client(outside));
  auto active = get_active_session_row(client);
  // Only a failed query turns into false; a client that cannot be built still fails the command.
  return std::string(active && *active ? "true" : "false");
}

Result<std::string> load_active_session(const Outside& outside, shell::Managed<SessionManager> manager, shell::App&) {
  HALVO_ASSIGN_OR_RETURN(auto client, new_supabase_client(outside));
  HALVO_ASSIGN_OR_RETURN(auto active, get_active_session_row(client));
  if (!active) return shell::answer();
  {
    auto held = manager->hold();
    // The slot is tested after the query and under the lock, because a session may have been
    // started meanwhile. If the manager holds A and the table has B, A stays held and B is
    // answered.
    if (!held.slot()) held.slot() = *active;
  }
  return write_session(*active);
}

Result<std::string> debug_session_type(const Outside& outside) {
  return json::quote(write_session(new_session(SessionType::Evening, outside.time())));
}

}  // namespace halvo::lumen_day
