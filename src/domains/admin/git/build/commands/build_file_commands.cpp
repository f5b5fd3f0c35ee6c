/*
 * Puts the file services behind string-returning commands: each one calls a service and wraps its
 * success or failure with answer_envelope. The commands that change the disk pass
 * outside.setting() along, because the folders they may write to are worked out from the settings.
 */
#include "domains/admin/git/build/commands/build_file_commands.h"

#include "platform/outside/outside.h"
#include "platform/shell/answer.h"
#include "support/result.h"
#include "support/text/quoted_start.h"

namespace halvo::build {
namespace {

// Turns a Status, which has no value, into a Result holding true, so that answer_envelope has
// something to carry on success; an error passes through unchanged.
Result<bool> file_done(const Status& s) {
  HALVO_TRY(s);
  return true;
}

}  // namespace

Result<std::string> validate_build_file(std::string path) {
  return shell::answer_envelope(file_done(validate_readable_file(path)));
}

Result<std::string> get_build_file_size(std::string path) {
  return shell::answer_envelope(file_size_of(path));
}

Result<std::string> ensure_build_directory_exists(const Outside& outside, std::string path) {
  // The confinement check comes before ensure_directory, which has none of its own and would
  // create the path anywhere.
  if (auto allowed = confine_build_write(path, outside.setting()); !allowed)
    return shell::answer_envelope(
        Result<bool>(fail(allowed.error().context("Failed to create directory " + text::quoted_start(path) + ": "))));
  return shell::answer_envelope(file_done(ensure_directory(path)));
}

Result<std::string> clean_build_directory(const Outside& outside, std::string dir, std::vector<std::string> keep) {
  return shell::answer_envelope(clean_directory(dir, keep, outside.setting()));
}

Result<std::string> copy_build_files(const Outside& outside, CopyPairs files) {
  return shell::answer_envelope(copy_files(files.pairs, outside.setting()));
}

}  // namespace halvo::build

halvo::Result<halvo::build::CopyPairs> halvo::shell::ArgReader<halvo::build::CopyPairs>::read(const json::Value& v) {
  HALVO_ASSIGN_OR_RETURN(auto lists, json::from_value<std::vector<std::vector<std::string>>>(v));
  halvo::build::CopyPairs out;
  for (auto& pair : lists) {
    // A list of three strings fails with "invalid length 3, expected a tuple of size 2", and the
    // pairs already read are dropped with it.
    if (pair.size() != 2)
      return fail(ErrorKind::InvalidArgument, "invalid length " + std::to_string(pair.size()) + ", expected a tuple of size 2");
    out.pairs.emplace_back(std::move(pair[0]), std::move(pair[1]));
  }
  return out;
}
