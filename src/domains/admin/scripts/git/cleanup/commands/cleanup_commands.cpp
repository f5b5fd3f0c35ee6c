/*
 * Exposes the repository clean-up to the dispatcher through thin handlers, which pass the caller's
 * arguments to a service function and turn the outcome into answer text. Several of them share one
 * GitCleanupState, handed in by the shell and reached through with(). The working-directory check
 * and the git-info query also store what they read there, after the read has succeeded. All but
 * three commands are bound to the blocking lane.
 */
#include "domains/admin/scripts/git/cleanup/commands/cleanup_commands.h"

#include <cstdint>

#include "domains/admin/scripts/git/cleanup/config/gitignore.h"
#include "domains/admin/scripts/git/cleanup/core/analysis.h"
#include "domains/admin/scripts/git/cleanup/core/cleanup.h"
#include "domains/admin/scripts/git/cleanup/infrastructure/system.h"
#include "domains/admin/scripts/git/cleanup/interface/git.h"
#include "domains/admin/scripts/git/cleanup/interface/status.h"
#include "domains/admin/scripts/git/cleanup/subsystem.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::cleanup {
namespace {

using Options = std::vector<CleanupOption>;

// shell::answer takes a plain value, as here. Handlers whose service can fail use answer_result,
// which carries the error to the caller.
Result<std::string> get_cleanup_config_command(shell::Managed<GitCleanupState> state) {
  return shell::answer(get_cleanup_config(*state));
}

Result<std::string> analyze_command(shell::Managed<GitCleanupState> state) {
  return shell::answer_result(analyze_git_cleanup_repository(*state));
}

Result<std::string> validate_command(Options options, shell::Managed<GitCleanupState> state) {
  return shell::answer(validate_cleanup_options(options, *state));
}

// The parameters follow the name list of the binding, count first, while the service takes the
// patterns first.
Result<std::string> commit_changes_command(std::uint64_t count, std::vector<std::string> patterns) {
  return shell::answer_result(commit_cleanup_changes(patterns, count));
}

// The project type may be left out and then reaches the service as an empty optional. The last two
// arguments change places in the call below.
Result<std::string> update_gitignore_command(std::vector<std::string> patterns, std::optional<ProjectType> type, bool use_template) {
  return shell::answer_result(append_gitignore_patterns(patterns, use_template, type));
}

Result<std::string> get_system_info_command() { return shell::answer_result(get_system_info()); }

// The options stay raw JSON here, so their shape is not checked before execute_cleanup_step gets
// them.
Result<std::string> execute_step_command(CleanupOption step, json::Value options, shell::Managed<GitCleanupState> state) {
  return shell::answer(execute_cleanup_step(step, options, *state));
}

Result<std::string> remove_from_index_command(std::vector<std::string> patterns, json::Value files_map) {
  return shell::answer_result(remove_files_from_index(patterns, files_map));
}

Result<std::string> push_changes_command(shell::Managed<GitCleanupState> state) {
  return shell::answer_result(push_cleanup_changes(*state));
}

Result<std::string> check_working_directory_command(shell::Managed<GitCleanupState> state) {
  // Only the pattern list is copied out inside the callback; the status is read after it has
  // returned. A configuration held in the state decides the patterns, and the built-in list serves
  // when there is none.
  auto allowed = state->with([](CleanupSlots& s) {
    return s.config ? s.config->allowed_untracked_patterns : allowed_untracked_patterns();
  });
  auto status = read_working_directory_status(allowed);
  HALVO_TRY(status);
  // Reached only after a successful read, so a failure leaves the earlier status in the slot. The
  // slot gets a copy because the same value is answered below.
  state->with([&](CleanupSlots& s) { s.working_directory_status = *status; });
  return shell::answer(*status);
}

Result<std::string> get_git_info_command(shell::Managed<GitCleanupState> state) {
  auto info = read_git_info();
  HALVO_TRY(info);
  // As with the status, a failed read has already returned and the slot keeps its former git info.
  state->with([&](CleanupSlots& s) { s.git_info = *info; });
  return shell::answer(*info);
}

Result<std::string> simulate_command(Options options, shell::Managed<GitCleanupState> state) {
  return shell::answer_result(simulate_cleanup(options, *state));
}

// No record of executed steps is kept.
Result<std::string> get_cleanup_summary_command(shell::Unread<shell::ParamKind::State>) { return shell::answer(); }

}  // namespace

// The configuration, the simulation and the summary stay on the default lane; the other commands
// name the blocking one. "state" has to be listed like an argument, at the place of the handler's
// Managed or Unread parameter.
void bind_cleanup_repository_commands(shell::Dispatcher& dispatcher) {
  shell::Room room(dispatcher, kCleanupAndBuild);
  constexpr auto blocking = shell::Lane::blocking;
  room.async("get_cleanup_config", shell::handle(&get_cleanup_config_command, {"state"}));
  room.async("analyze_git_cleanup_repository", shell::handle(&analyze_command, {"state"}), blocking);
  room.async("validate_cleanup_options", shell::handle(&validate_command, {"options", "state"}), blocking);
  room.async("commit_changes", shell::handle(&commit_changes_command, {"trackedFilesCount", "patterns"}), blocking);
  room.async("update_gitignore", shell::handle(&update_gitignore_command, {"missingPatterns", "projectType", "useTemplate"}), blocking);
  room.async("get_system_info", shell::handle(&get_system_info_command), blocking);
  room.async("execute_cleanup_step", shell::handle(&execute_step_command, {"step", "options", "state"}), blocking);
  room.async("remove_from_index", shell::handle(&remove_from_index_command, {"patterns", "filesMap"}), blocking);
  room.async("push_changes", shell::handle(&push_changes_command, {"state"}), blocking);
  room.async("check_working_directory", shell::handle(&check_working_directory_command, {"state"}), blocking);
  room.async("get_git_info", shell::handle(&get_git_info_command, {"state"}), blocking);
  room.async("simulate_cleanup", shell::handle(&simulate_command, {"options", "state"}));
  room.async("get_cleanup_summary", shell::handle(&get_cleanup_summary_command, {"state"}));
}

}  // namespace halvo::cleanup
