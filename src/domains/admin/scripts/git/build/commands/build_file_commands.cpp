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

// The `files` argument: pairs of source and destination, each a list of two.
struct CopyPairs {
  // Each pair holds the source first and the destination second, in the order of the argument's
  // list.
  std::vector<CopyPair> pairs;
};

}  // namespace
}  // namespace halvo::build

// A specialisation of ArgReader cannot be written inside halvo::build, so that namespace is closed
// above and reopened below. It has to stand before the shell::handle call for copy_build_files,
// which needs it to read the argument.
template <>
struct halvo::shell::ArgReader<halvo::build::CopyPairs> {
  static Result<halvo::build::CopyPairs> read(const json::Value& v) {
    auto lists = json::from_value<std::vector<std::vector<std::string>>>(v);
    HALVO_TRY(std::move(lists));
    halvo::build::CopyPairs out;
    for (auto& pair : *lists) {
      // The inner lists may have any length as far as JSON goes, so the length is checked here. A
      // list of three texts fails with "invalid length 3, expected a tuple of size 2". One bad
      // pair rejects the whole argument before a file is copied; an empty outer list gives no
      // pairs.
      if (pair.size() != 2)
        return fail("invalid length " + std::to_string(pair.size()) + ", expected a tuple of size 2");
      out.pairs.emplace_back(std::move(pair[0]), std::move(pair[1]));
    }
    return out;
  }
};

namespace halvo::build {
namespace {

// Gives a Status the value true on success so that it fits the envelope.
Result<bool> file_done(const Status& s) {
  HALVO_TRY(s);
  return true;
}

Result<std::string> validate_build_file(std::string path) {
  return shell::answer_envelope(file_done(validate_readable_file(path)));
}

Result<std::string> get_build_file_size(std::string path) {
  return shell::answer_envelope(file_size_of(path));
}

Result<std::string> ensure_build_directory_exists(std::string path) {
  // The path is checked before the folder is made, so a refused path creates nothing. The refusal
  // is reworded to name the folder, quoted by its start.
  if (auto allowed = confine_build_write(path); !allowed)
    return shell::answer_envelope(
        Result<bool>(fail("Failed to create directory " + text::quoted_start(path) + ": " + allowed.error())));
  return shell::answer_envelope(file_done(ensure_directory(path)));
}

Result<std::string> clean_build_directory(std::string dir, std::vector<std::string> keep) {
  return shell::answer_envelope(clean_directory(dir, keep));
}

Result<std::string> copy_build_files(CopyPairs files) { return shell::answer_envelope(copy_files(files.pairs)); }

}  // namespace

// Argument names differ from the C++ ones: "excludeItems" fills `keep`, the entries that
// clean_directory is told to spare.
void bind_build_file_commands(shell::Dispatcher& d) {
  shell::Room room(d, cleanup::kCleanupAndBuild);
  room.async("validate_build_file", shell::handle(&validate_build_file, {"filePath"}));
  room.async("get_build_file_size", shell::handle(&get_build_file_size, {"filePath"}));
  room.async("ensure_build_directory_exists", shell::handle(&ensure_build_directory_exists, {"dirPath"}));
  room.async("clean_build_directory", shell::handle(&clean_build_directory, {"dirPath", "excludeItems"}));
  room.async("copy_build_files", shell::handle(&copy_build_files, {"files"}));
}

}  // namespace halvo::build
