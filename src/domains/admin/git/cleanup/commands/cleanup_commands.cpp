/*
 * Connects the clean-up commands to the functions that do the work. Each handler gets its
 * arguments already decoded, takes the git configuration, settings or clock it needs from the
 * Outside, and turns the outcome into the answer text. shell::answer wraps a plain value,
 * shell::answer_result a Result whose failure has to reach the caller. Two handlers also record
 * what they read from git in the shared GitCleanupState.
 */
#include "domains/admin/git/cleanup/commands/cleanup_commands.h"

#include "domains/admin/git/shared/git_runner.h"
#include "domains/admin/git/cleanup/config/gitignore.h"
#include "domains/admin/git/cleanup/core/analysis.h"
#include "domains/admin/git/cleanup/core/cleanup.h"
#include "domains/admin/git/cleanup/infrastructure/system.h"
#include "domains/admin/git/cleanup/interface/git.h"
#include "domains/admin/git/cleanup/interface/status.h"
#include "platform/outside/outside.h"
#include "platform/shell/answer.h"
#include "support/result.h"

namespace halvo::cleanup {

Result<std::string> get_cleanup_config_command(shell::Managed<GitCleanupState> state) {
  return shell::answer(get_cleanup_config(*state));
}

Result<std::string> analyze_command(const Outside& outside, shell::Managed<GitCleanupState> state) {
  return shell::answer_result(analyze_git_cleanup_repository(*state, git::git_config(outside), outside.setting()));
}

Result<std::string> validate_command(const Outside& outside, CleanupOptions options, shell::Managed<GitCleanupState> state) {
  return shell::answer(validate_cleanup_options(options, *state, git::git_config(outside)));
}

// The arguments arrive count first but are passed on patterns first.
Result<std::string> commit_changes_command(const Outside& outside, std::uint64_t count, std::vector<std::string> patterns) {
  return shell::answer_result(commit_cleanup_changes(patterns, count, git::git_config(outside)));
}

// `type` may be empty and is passed on that way; the order of `use_template` and `type` is swapped
// in the call.
Result<std::string> update_gitignore_command(const Outside& outside, std::vector<std::string> patterns,
                                             std::optional<ProjectType> type, bool use_template) {
  return shell::answer_result(append_gitignore_patterns(patterns, use_template, type, outside.time()));
}

Result<std::string> get_system_info_command(const Outside& outside) {
  return shell::answer_result(get_system_info(outside));
}

// `options` stays raw JSON here, unlike the typed list that validation and simulation take, and is
// handed to the step undecoded.
Result<std::string> execute_step_command(const Outside& outside, CleanupOption step, json::Value options,
                                         shell::Managed<GitCleanupState> state) {
  return shell::answer(execute_cleanup_step(step, options, *state, git::git_config(outside), outside.time()));
}

Result<std::string> remove_from_index_command(const Outside& outside, std::vector<std::string> patterns,
                                              json::Value files_map) {
  return shell::answer_result(remove_files_from_index(patterns, files_map, git::git_config(outside)));
}

Result<std::string> push_changes_command(const Outside& outside, shell::Managed<GitCleanupState> state) {
  return shell::answer_result(push_cleanup_changes(*state, git::git_config(outside)));
}

// Works in three stages: copy the allowed patterns out of the state, run git, store the status.
// git runs between the two `with` calls and not inside one, so the state is not held while git
// works.
Result<std::string> check_working_directory_command(const Outside& outside, shell::Managed<GitCleanupState> state) {
  auto allowed = state->with([](CleanupSlots& s) {
    // Patterns of a loaded configuration win over the built-in ones. The lambda returns by value,
    // so `allowed` stays valid if the configuration is replaced meanwhile.
    return s.config ? s.config->allowed_untracked_patterns : allowed_untracked_patterns();
  });
  // A failure returns here, which leaves the previously stored status in place.
  HALVO_ASSIGN_OR_RETURN(auto status, read_working_directory_status(allowed, git::git_config(outside)));
  state->with([&](CleanupSlots& s) { s.working_directory_status = status; });
  return shell::answer(status);
}

Result<std::string> get_git_info_command(const Outside& outside, shell::Managed<GitCleanupState> state) {
  HALVO_ASSIGN_OR_RETURN(auto info, read_git_info(git::git_config(outside)));
  // Stored as a copy, since `info` is still needed for the answer; a failed read above leaves the
  // old value.
  state->with([&](CleanupSlots& s) { s.git_info = info; });
  return shell::answer(info);
}

Result<std::string> simulate_command(const Outside& outside, CleanupOptions options, shell::Managed<GitCleanupState> state) {
  return shell::answer_result(simulate_cleanup(options, *state, outside.time()));
}

Result<std::string> get_cleanup_summary_command(shell::Unread<shell::ParamKind::State>) { return shell::answer(); }

}  // namespace halvo::cleanup
