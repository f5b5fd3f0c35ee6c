// Single files and folders of the build screen; each answers in the
// CommandResponse envelope.
#include "domains/admin/scripts/git/build/commands/parts.h"
#include "domains/admin/scripts/git/build/services/file_ops.h"
#include "domains/admin/scripts/git/cleanup/subsystem.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/result.h"
#include "support/text/quoted_start.h"

namespace halvo::build {
namespace {

using shell::Call;

Result<bool> file_done(const Status& s) {
  HALVO_TRY(s);
  return true;
}

Result<std::string> validate_build_file(Call& call) {
  auto path = call.arg<std::string>("filePath");
  HALVO_TRY(path);
  return shell::answer_envelope(file_done(validate_readable_file(*path)));
}

Result<std::string> get_build_file_size(Call& call) {
  auto path = call.arg<std::string>("filePath");
  HALVO_TRY(path);
  return shell::answer_envelope(file_size_of(*path));
}

Result<std::string> ensure_build_directory_exists(Call& call) {
  auto path = call.arg<std::string>("dirPath");
  HALVO_TRY(path);
  if (auto allowed = confine_build_write(*path); !allowed)
    return shell::answer_envelope(
        Result<bool>(fail("Failed to create directory " + text::quoted_start(*path) + ": " + allowed.error())));
  return shell::answer_envelope(file_done(ensure_directory(*path)));
}

Result<std::string> clean_build_directory(Call& call) {
  auto dir = call.arg<std::string>("dirPath");
  HALVO_TRY(dir);
  auto keep = call.arg<std::vector<std::string>>("excludeItems");
  HALVO_TRY(keep);
  return shell::answer_envelope(clean_directory(*dir, *keep));
}

Result<std::string> copy_build_files(Call& call) {
  auto files = call.arg<std::vector<std::vector<std::string>>>("files");
  HALVO_TRY(files);
  std::vector<CopyPair> pairs;
  for (auto& pair : *files) {
    if (pair.size() != 2)
      return fail(shell::invalid_args_text(call.command(), "files",
                                           "invalid length " + std::to_string(pair.size()) +
                                               ", expected a tuple of size 2"));
    pairs.emplace_back(std::move(pair[0]), std::move(pair[1]));
  }
  return shell::answer_envelope(copy_files(pairs));
}

}  // namespace

void bind_build_file_commands(shell::Dispatcher& d) {
  shell::Room room(d, cleanup::kCleanupAndBuild);
  using namespace shell::params;
  room.async("validate_build_file", {arg("filePath")}, validate_build_file);
  room.async("get_build_file_size", {arg("filePath")}, get_build_file_size);
  room.async("ensure_build_directory_exists", {arg("dirPath")}, ensure_build_directory_exists);
  room.async("clean_build_directory", {arg("dirPath"), arg("excludeItems")}, clean_build_directory);
  room.async("copy_build_files", {arg("files")}, copy_build_files);
}

}  // namespace halvo::build
