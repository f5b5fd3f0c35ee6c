/*
 * Connects the file commands to the functions behind them and wraps their outcomes as answer text.
 * Only the repository check needs the Outside, from which it takes the git configuration.
 */
#include "domains/admin/git/cleanup/commands/file_commands.h"

#include "domains/admin/git/shared/git_runner.h"
#include "domains/admin/git/cleanup/interface/files.h"
#include "domains/admin/git/cleanup/interface/git.h"
#include "platform/shell/answer.h"
#include "support/result.h"

namespace halvo::cleanup {

Result<std::string> read_file_safe_command(std::string path) {
  return shell::answer_result(read_file_safe(path));
}

Result<std::string> write_file_safe_command(std::string path, std::string content) {
  // Success carries no value of its own, so a failure leaves here and the caller otherwise gets a
  // plain true.
  HALVO_TRY(write_file_safe(path, content));
  return shell::answer(true);
}

Result<std::string> detect_project_type_command() { return shell::answer_result(detect_project_type()); }

Result<std::string> format_bytes_command(std::uint64_t bytes) {
  return shell::answer(format_bytes(bytes));
}

Result<std::string> is_git_repository_command(const Outside& outside) {
  return shell::answer(check_git_dir(git::git_config(outside)));
}

}  // namespace halvo::cleanup
