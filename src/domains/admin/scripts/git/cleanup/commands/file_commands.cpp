/*
 * Makes file access, project detection, byte formatting and the repository test callable through
 * the dispatcher. Each handler calls one service function and keeps nothing between calls. Only
 * format_bytes is bound to the default lane; the others use the blocking one.
 */
#include "domains/admin/scripts/git/cleanup/commands/file_commands.h"

#include <cstdint>

#include "domains/admin/scripts/git/cleanup/interface/files.h"
#include "domains/admin/scripts/git/cleanup/interface/git.h"
#include "domains/admin/scripts/git/cleanup/subsystem.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::cleanup {
namespace {

Result<std::string> read_file_safe_command(std::string path) {
  return shell::answer_result(read_file_safe(path));
}

Result<std::string> write_file_safe_command(std::string path, std::string content) {
  // The write yields no value, so success is answered with true. A failure returns its error here,
  // which means the caller never sees false.
  HALVO_TRY(write_file_safe(path, content));
  return shell::answer(true);
}

Result<std::string> detect_project_type_command() { return shell::answer_result(detect_project_type()); }

Result<std::string> format_bytes_command(std::uint64_t bytes) {
  return shell::answer(format_bytes(bytes));
}

// A plain yes or no: there is no error path, so a check that could not be made is not told apart.
Result<std::string> is_git_repository_command() { return shell::answer(check_git_dir()); }

}  // namespace

void bind_cleanup_file_commands(shell::Dispatcher& dispatcher) {
  shell::Room room(dispatcher, kCleanupAndBuild);
  room.async("read_file_safe", shell::handle(&read_file_safe_command, {"path"}), shell::Lane::blocking);
  room.async("write_file_safe", shell::handle(&write_file_safe_command, {"path", "content"}), shell::Lane::blocking);
  room.async("detect_project_type", shell::handle(&detect_project_type_command), shell::Lane::blocking);
  room.async("format_bytes", shell::handle(&format_bytes_command, {"bytes"}));
  room.async("is_git_repository", shell::handle(&is_git_repository_command), shell::Lane::blocking);
}

}  // namespace halvo::cleanup
