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

using shell::Call;

Result<std::string> read_file_safe_command(Call& call) {
  auto path = call.arg<std::string>("path");
  HALVO_TRY(path);
  return shell::answer_result(read_file_safe(*path));
}

Result<std::string> write_file_safe_command(Call& call) {
  auto path = call.arg<std::string>("path");
  HALVO_TRY(path);
  auto content = call.arg<std::string>("content");
  HALVO_TRY(content);
  HALVO_TRY(write_file_safe(*path, *content));
  return shell::answer(true);
}

Result<std::string> detect_project_type_command(Call&) { return shell::answer_result(detect_project_type()); }

Result<std::string> format_bytes_command(Call& call) {
  auto bytes = call.arg<std::uint64_t>("bytes");
  HALVO_TRY(bytes);
  return shell::answer(format_bytes(*bytes));
}

Result<std::string> is_git_repository_command(Call&) { return shell::answer(check_git_dir()); }

}  // namespace

void bind_cleanup_file_commands(shell::Dispatcher& dispatcher) {
  shell::Room room(dispatcher, kCleanupAndBuild);
  using namespace shell::params;
  room.async("read_file_safe", {arg("path")}, read_file_safe_command, shell::Lane::blocking);
  room.async("write_file_safe", {arg("path"), arg("content")}, write_file_safe_command, shell::Lane::blocking);
  room.async("detect_project_type", {}, detect_project_type_command, shell::Lane::blocking);
  room.async("format_bytes", {arg("bytes")}, format_bytes_command);
  room.async("is_git_repository", {}, is_git_repository_command, shell::Lane::blocking);
}

}  // namespace halvo::cleanup
