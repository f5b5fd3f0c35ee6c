/*
 * Runs a whole release or a single smart commit on request and reports how it went. The work is
 * done in the services; the handlers here just shape the answer into the envelope.
 */
#include <string>

#include "domains/admin/scripts/git/release/commands/git_commands.h"
#include "domains/admin/scripts/git/release/services/release_service.h"
#include "domains/admin/scripts/git/release/services/smart_commit.h"
#include "domains/admin/scripts/git/release/subsystem.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::release {

namespace {

Result<std::string> execute_release(ReleaseConfig config) {
  return shell::answer_envelope(run_release(config));
}

Result<std::string> create_smart_commit_command(std::string message, bool auto_stage) {
  auto outcome = create_smart_commit(message, auto_stage);
  // The service reports a success flag and an error text instead of a Result, so the envelope is
  // filled by hand: success, no data, then the error. The error is moved, so outcome is spent
  // afterwards.
  return shell::answer(json::CommandResponse<>{outcome.success, std::nullopt, std::move(outcome.error)});
}

}  // namespace

// Both run git children that may wait on the network (the push), so they
// stay off the shared workers.
void bind_release_run_commands(shell::Dispatcher& dispatcher) {
  shell::Room room(dispatcher, kReleaseFlow);
  room.async("execute_release", shell::handle(&execute_release, {"config"}), shell::Lane::blocking);
  room.async("create_smart_commit", shell::handle(&create_smart_commit_command, {"message", "autoStage"}), shell::Lane::blocking);
}

}  // namespace halvo::release
