#include "domains/admin/scripts/git/cleanup/commands/cleanup_commands.h"

#include <cstdint>

#include "domains/admin/scripts/git/cleanup/config/gitignore.h"
#include "domains/admin/scripts/git/cleanup/core/analysis.h"
#include "domains/admin/scripts/git/cleanup/core/cleanup.h"
#include "domains/admin/scripts/git/cleanup/infrastructure/system.h"
#include "domains/admin/scripts/git/cleanup/interface/git.h"
#include "domains/admin/scripts/git/cleanup/interface/status.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"

namespace halvo::cleanup {
namespace {

using shell::Call;
using Options = std::vector<CleanupOption>;

#define CLEANUP_ARG(var, type, key) \
  auto var = call.arg<type>(key);   \
  if (!var) return fail(var.error())

#define CLEANUP_STATE(var)                            \
  auto var = call.state<GitCleanupState>("state"); \
  if (!var) return fail(var.error())

Result<std::string> get_cleanup_config_command(Call& call) {
  CLEANUP_STATE(state);
  return shell::answer(get_cleanup_config(**state));
}

Result<std::string> analyze_command(Call& call) {
  CLEANUP_STATE(state);
  return shell::answer_result(analyze_git_cleanup_repository(**state));
}

Result<std::string> validate_command(Call& call) {
  CLEANUP_ARG(options, Options, "options");
  CLEANUP_STATE(state);
  return shell::answer(validate_cleanup_options(*options, **state));
}

Result<std::string> commit_changes_command(Call& call) {
  CLEANUP_ARG(count, std::uint64_t, "trackedFilesCount");
  CLEANUP_ARG(patterns, std::vector<std::string>, "patterns");
  return shell::answer_result(commit_cleanup_changes(*patterns, *count));
}

Result<std::string> update_gitignore_command(Call& call) {
  CLEANUP_ARG(patterns, std::vector<std::string>, "missingPatterns");
  auto type = call.opt<ProjectType>("projectType");
  if (!type) return fail(type.error());
  CLEANUP_ARG(use_template, bool, "useTemplate");
  return shell::answer_result(append_gitignore_patterns(*patterns, *use_template, *type));
}

Result<std::string> get_system_info_command(Call&) { return shell::answer_result(get_system_info()); }

Result<std::string> execute_step_command(Call& call) {
  CLEANUP_ARG(step, CleanupOption, "step");
  auto options = call.any("options");
  if (!options) return fail(options.error());
  CLEANUP_STATE(state);
  return shell::answer(execute_cleanup_step(*step, *options, **state));
}

Result<std::string> remove_from_index_command(Call& call) {
  CLEANUP_ARG(patterns, std::vector<std::string>, "patterns");
  auto files_map = call.any("filesMap");
  if (!files_map) return fail(files_map.error());
  return shell::answer_result(remove_files_from_index(*patterns, *files_map));
}

Result<std::string> push_changes_command(Call& call) {
  CLEANUP_STATE(state);
  return shell::answer_result(push_cleanup_changes(**state));
}

Result<std::string> check_working_directory_command(Call& call) {
  CLEANUP_STATE(state);
  auto allowed = (*state)->with([](CleanupSlots& s) {
    return s.config ? s.config->allowed_untracked_patterns : allowed_untracked_patterns();
  });
  auto status = read_working_directory_status(allowed);
  if (!status) return fail(status.error());
  (*state)->with([&](CleanupSlots& s) { s.working_directory_status = *status; });
  return shell::answer(*status);
}

Result<std::string> get_git_info_command(Call& call) {
  CLEANUP_STATE(state);
  auto info = read_git_info();
  if (!info) return fail(info.error());
  (*state)->with([&](CleanupSlots& s) { s.git_info = *info; });
  return shell::answer(*info);
}

Result<std::string> simulate_command(Call& call) {
  CLEANUP_ARG(options, Options, "options");
  CLEANUP_STATE(state);
  return shell::answer_result(simulate_cleanup(*options, **state));
}

// No record of executed steps is kept.
Result<std::string> get_cleanup_summary_command(Call&) { return shell::answer(); }

#undef CLEANUP_ARG
#undef CLEANUP_STATE

}  // namespace

void bind_cleanup_repository_commands(shell::Dispatcher& dispatcher) {
  constexpr auto blocking = shell::Lane::blocking;
  dispatcher.bind("get_cleanup_config", get_cleanup_config_command);
  dispatcher.bind("analyze_git_cleanup_repository", analyze_command, blocking);
  dispatcher.bind("validate_cleanup_options", validate_command, blocking);
  dispatcher.bind("commit_changes", commit_changes_command, blocking);
  dispatcher.bind("update_gitignore", update_gitignore_command, blocking);
  dispatcher.bind("get_system_info", get_system_info_command, blocking);
  dispatcher.bind("execute_cleanup_step", execute_step_command, blocking);
  dispatcher.bind("remove_from_index", remove_from_index_command, blocking);
  dispatcher.bind("push_changes", push_changes_command, blocking);
  dispatcher.bind("check_working_directory", check_working_directory_command, blocking);
  dispatcher.bind("get_git_info", get_git_info_command, blocking);
  dispatcher.bind("simulate_cleanup", simulate_command);
  dispatcher.bind("get_cleanup_summary", get_cleanup_summary_command);
}

}  // namespace halvo::cleanup
