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

Result<std::string> get_system_info_command() { return shell::answer_result(get_system_info()); }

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
  shell::Room room(dispatcher, kCleanupAndBuild);
  using namespace shell::params;
  constexpr auto blocking = shell::Lane::blocking;
  room.async("get_cleanup_config", {state("state")}, get_cleanup_config_command);
  room.async("analyze_git_cleanup_repository", {state("state")}, analyze_command, blocking);
  room.async("validate_cleanup_options", {arg("options"), state("state")}, validate_command, blocking);
  room.async("commit_changes", {arg("trackedFilesCount"), arg("patterns")}, commit_changes_command, blocking);
  room.async("update_gitignore", {arg("missingPatterns"), opt("projectType"), arg("useTemplate")}, update_gitignore_command, blocking);
  room.async("get_system_info", shell::handle(&get_system_info_command), blocking);
  room.async("execute_cleanup_step", {arg("step"), arg("options"), state("state")}, execute_step_command, blocking);
  room.async("remove_from_index", {arg("patterns"), arg("filesMap")}, remove_from_index_command, blocking);
  room.async("push_changes", {state("state")}, push_changes_command, blocking);
  room.async("check_working_directory", {state("state")}, check_working_directory_command, blocking);
  room.async("get_git_info", {state("state")}, get_git_info_command, blocking);
  room.async("simulate_cleanup", {arg("options"), state("state")}, simulate_command);
  room.async("get_cleanup_summary", {state("state")}, get_cleanup_summary_command);
}

}  // namespace halvo::cleanup
