#pragma once
// One step of a clean-up, timed, answered as a CleanupStepResult whether it
// succeeded or not.
#include "domains/admin/git/cleanup/interface/app_state.h"
#include "domains/admin/git/shared/git_runner.h"
#include "support/json/json.h"
#include "support/time/clock.h"

namespace halvo::cleanup {

// RemoveFromIndex, UpdateGitignore and Commit work from the stored analysis
// ("Repository-Analyse nicht verfügbar" without one); Push from the stored
// git info. `options` matters only to UpdateGitignore: its member
// `use_template` set to true asks for the project type's template. git runs
// as `git` says; the step is timed and the .gitignore header dated by `clock`.
CleanupStepResult execute_cleanup_step(CleanupOption step, const halvo::json::Value& options, GitCleanupState& state,
                                       const git::SharedGitConfig& git, const time::Clock& clock);

}  // namespace halvo::cleanup
