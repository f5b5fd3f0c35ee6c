/*
 * Refuses a directory as target, then hands the body to the atomic writer and puts the target's
 * name into any error.
 */
#include "domains/logging/commands/export_file.h"

#include <cstring>
#include <string>

#include "platform/files/atomic_file.h"
#include "support/text/quoted_start.h"

namespace halvo::log {
namespace fs = std::filesystem;

Status write_export_file(const fs::path& target, std::string_view body) {
  std::error_code ec;
  // The error-code overload does not throw; a target that does not exist yet simply counts as no
  // directory.
  if (fs::is_directory(target, ec)) return fail(text::quoted_start(target.string()) + " is a directory");
  auto written = files::write_file_atomic_detailed(target, body, fs::perms::owner_read | fs::perms::owner_write);
  if (!written) return fail(written.error().cause.context("cannot write " + text::quoted_start(target.string()) + ": "));
  return {};
}

}  // namespace halvo::log
