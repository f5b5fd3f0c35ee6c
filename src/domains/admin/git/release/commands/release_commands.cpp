/*
 * Runs a release, or makes a smart commit, through the matching service and turns the outcome into
 * answer text.
 */
#include <string>

#include "domains/admin/git/release/commands/release_commands.h"
#include "domains/admin/git/release/services/release_service.h"
#include "domains/admin/git/release/services/smart_commit.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/outside/outside.h"
#include "support/result.h"

namespace halvo::release {

Result<std::string> execute_release(const Outside& outside, ReleaseConfig config) {
  return shell::answer_envelope(run_release(outside, config));
}

Result<std::string> create_smart_commit_command(const Outside& outside, std::string message, bool auto_stage) {
  auto outcome = create_smart_commit(outside, message, auto_stage);
  // The outcome carries its own success flag, so the response is built by hand: the flag, no data,
  // then the error text. A failed commit therefore still produces a response, with success set to
  // false.
  return shell::answer(json::CommandResponse<>{outcome.success, std::nullopt, std::move(outcome.error)});
}

}  // namespace halvo::release
