#pragma once
// The git calls of the clean-up tool. They run `git` in the process's current
// directory through the shared runner (argument checks, no prompts, time
// limits); `git` names the runner settings, the system's runner by default.
#include <string>
#include <vector>

#include "domains/admin/scripts/git/shared/git_runner.h"

namespace halvo::git::cleanup {

// True when `git rev-parse --git-dir` starts and succeeds here.
bool check_git_dir(const SharedGitConfig& git = {});

}  // namespace halvo::git::cleanup
