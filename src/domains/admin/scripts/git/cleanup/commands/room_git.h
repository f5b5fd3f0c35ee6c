#pragma once
// The git settings of the clean-up commands: the current directory, run
// through the room's runner.
#include "domains/admin/scripts/git/shared/git_runner.h"
#include "platform/outside/outside.h"

namespace halvo::cleanup {

inline git::SharedGitConfig room_git(const Outside& outside) { return {.runner = &outside.runner()}; }

}  // namespace halvo::cleanup
