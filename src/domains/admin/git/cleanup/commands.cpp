// The rows of the clean-up tool's commands; their handlers are in
// file_commands and cleanup_commands.
#include "domains/admin/git/cleanup/commands/cleanup_commands.h"
#include "domains/admin/git/cleanup/commands/file_commands.h"
#include "domains/admin/git/cleanup/register.h"
#include "domains/admin/git/cleanup/subsystem.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"

namespace halvo::cleanup {

// Ties each command name to its handler in the kCleanupAndBuild room. The names in braces are the
// arguments the caller sends, listed in the order of the handler's parameters; an Outside passed
// to shell::handle comes first in the handler and is not listed. Changing a handler's parameters
// therefore means changing its row as well.
void register_cleanup_commands(shell::Dispatcher& dispatcher, const Outside& outside) {
  shell::Room room(dispatcher, kCleanupAndBuild);
  // For handlers that may wait on files, git or system probes; the rows that name no lane get the
  // default of room.async.
  constexpr auto blocking = shell::Lane::blocking;
  room.async("read_file_safe", shell::handle(&read_file_safe_command, {"path"}), blocking);
  room.async("write_file_safe", shell::handle(&write_file_safe_command, {"path", "content"}), blocking);
  room.async("detect_project_type", shell::handle(&detect_project_type_command), blocking);
  room.async("format_bytes", shell::handle(&format_bytes_command, {"bytes"}));
  room.async("is_git_repository", shell::handle(outside, &is_git_repository_command), blocking);

  room.async("get_cleanup_config", shell::handle(&get_cleanup_config_command, {"state"}));
  room.async("analyze_git_cleanup_repository", shell::handle(outside, &analyze_command, {"state"}), blocking);
  room.async("validate_cleanup_options", shell::handle(outside, &validate_command, {"options", "state"}), blocking);
  // "trackedFilesCount" fills `count` and "patterns" fills `patterns`: the order of the list
  // decides, not the parameter names in C++.
  room.async("commit_changes", shell::handle(outside, &commit_changes_command, {"trackedFilesCount", "patterns"}), blocking);
  room.async("update_gitignore", shell::handle(outside, &update_gitignore_command, {"missingPatterns", "projectType", "useTemplate"}), blocking);
  room.async("get_system_info", shell::handle(outside, &get_system_info_command), blocking);
  room.async("execute_cleanup_step", shell::handle(outside, &execute_step_command, {"step", "options", "state"}), blocking);
  room.async("remove_from_index", shell::handle(outside, &remove_from_index_command, {"patterns", "filesMap"}), blocking);
  room.async("push_changes", shell::handle(outside, &push_changes_command, {"state"}), blocking);
  room.async("check_working_directory", shell::handle(outside, &check_working_directory_command, {"state"}), blocking);
  room.async("get_git_info", shell::handle(outside, &get_git_info_command, {"state"}), blocking);
  // Needs no blocking lane: the simulation is handed the options, the state and the clock, but no
  // git configuration.
  room.async("simulate_cleanup", shell::handle(outside, &simulate_command, {"options", "state"}));
  // "state" stays listed because the handler still declares that parameter, though it does not
  // read it.
  room.async("get_cleanup_summary", shell::handle(&get_cleanup_summary_command, {"state"}));
}

}  // namespace halvo::cleanup
