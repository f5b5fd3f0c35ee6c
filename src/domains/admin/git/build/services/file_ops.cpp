/*
 * Checks, creates, empties and copies files for the build, and keeps copy targets and the emptied
 * folder within a small set of root folders. The roots are worked out anew on each confined call
 * from the current directory and the UPDATER_DIST_DIR setting, so changing either changes what is
 * allowed. confine_build_write and confine_build_delete apply them before the disk is touched.
 * ensure_directory does no such check itself; its caller has to call confine_build_write first.
 * Messages quote the path as the caller gave it, not the resolved one.
 */
#include "domains/admin/git/build/services/file_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "domains/admin/git/shared/git_output.h"
#include "platform/env/settings.h"
#include "platform/files/atomic_file.h"
#include "platform/files/read_file.h"
#include "platform/paths/paths.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::build {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> build_roots(const env::Settings& settings) {
  std::vector<fs::path> roots;
  std::error_code ec;
  // If the current directory cannot be determined, for instance because it was removed, it is left
  // out and only the setting can supply a root.
  if (auto cwd = fs::current_path(ec); !ec) roots.push_back(cwd);
  // An empty setting adds no root.
  if (auto dist = settings.get_non_empty("UPDATER_DIST_DIR")) roots.emplace_back(*dist);
  return roots;
}

// The folder to empty, resolved; the folder a link names is checked too.
Result<fs::path> confine_build_delete(std::string_view path, const env::Settings& settings) {
  const auto roots = build_roots(settings);
  auto resolved = paths::resolve_for_delete(path, roots);
  if (!resolved) return resolved;
  std::error_code ec;
  // canonical follows links. If a folder inside the roots is a link to one elsewhere, the target
  // differs from the resolved path and must itself be deletable and lie within the roots;
  // otherwise the cleaning would empty a folder outside them.
  if (auto target = fs::canonical(*resolved, ec); !ec && target != *resolved) {
    HALVO_TRY(paths::check_deletable(target));
    if (auto inside = paths::resolve_confined(target.string(), roots); !inside) return inside;
  }
  return resolved;
}

// What a pair's copy failed with, or nothing.
std::optional<std::string> copy_one(const std::string& source, const std::string& destination,
                                    const env::Settings& settings) {
  std::error_code ec;
  // status follows links, so a link to a regular file is accepted as a source, while a folder or a
  // broken link is refused.
  const auto st = fs::status(source, ec);
  if (ec || !fs::exists(st)) return "Source file does not exist: " + text::quoted_start(source);
  if (!fs::is_regular_file(st)) return "Source is not a file: " + text::quoted_start(source);
  const auto failed = [&](std::string_view why) {
    return "Failed to copy " + text::quoted_start(source) + " to " + text::quoted_start(destination) + ": " +
           std::string(why);
  };
  auto target = confine_build_write(destination, settings);
  if (!target) return failed(target.error().text());
  // A bare name such as "app.exe" has no parent part, so no folder is created for it.
  if (const auto parent = fs::path(destination).parent_path(); !parent.empty()) {
    // The folder is created from the confined target, not from the destination text, so it lands
    // where the check was made.
    if (!fs::exists(target->parent_path(), ec)) {
      fs::create_directories(target->parent_path(), ec);
      if (ec) return "Failed to create directory " + text::quoted_start(parent.string()) + ": " + ec.message();
    }
  }
  if (auto copied = files::copy_file_atomic(source, *target); !copied) return failed(copied.error().text());
  return std::nullopt;
}

}  // namespace

Result<fs::path> confine_build_write(std::string_view path, const env::Settings& settings) {
  return paths::resolve_confined(path, build_roots(settings));
}

// Empties the top level of a folder except for the names in `keep`, and returns the names removed.
// With "latest.json" kept, a folder holding latest.json, a.exe and old gives a.exe and old, in no
// particular order. The first failure ends the call; entries removed before it stay removed, and
// their names are not returned.
Result<std::vector<std::string>> clean_directory(const std::string& dir, const std::vector<std::string>& keep,
                                                 const env::Settings& settings) {
  std::error_code ec;
  // Checked before the confinement so that a missing folder or a plain file gets its own clear
  // message.
  const auto st = fs::status(dir, ec);
  if (ec || !fs::exists(st)) return fail("Directory does not exist: " + text::quoted_start(dir));
  if (!fs::is_directory(st)) return fail("Path is not a directory: " + text::quoted_start(dir));
  HALVO_ASSIGN_OR_RETURN(auto folder, confine_build_delete(dir, settings));

  // The listing is taken whole first, so removals never disturb it.
  std::vector<fs::directory_entry> entries;
  fs::directory_iterator it(folder, ec);
  if (ec) return fail("Failed to read directory " + text::quoted_start(dir) + ": " + ec.message());
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return fail("Failed to read directory entry: " + ec.message());
    entries.push_back(*it);
  }
  // A failed increment turns the iterator into the end iterator, which leaves the loop at once;
  // without this test a partial listing would pass for a complete one.
  if (ec) return fail("Failed to read directory entry: " + ec.message());

  const std::set<std::string> spared(keep.begin(), keep.end());
  std::vector<std::string> removed;
  for (const auto& entry : entries) {
    // Named as every listing names a file: as it is where it is UTF-8, else
    // in git's quoted form, which `keep` gives back the same way.
    const std::string name = git::shown_path(entry.path().filename().string());
    // Only whole top-level names match: keeping "old" spares everything in it, while keeping
    // "old/a.exe" spares nothing.
    if (spared.count(name)) continue;
    const std::string shown = (fs::path(dir) / name).string();
    // A link is removed as a link: symlink_status never follows it.
    if (fs::is_directory(entry.symlink_status(ec))) {
      // Removes the folder with all its contents; links met inside are removed without touching
      // what they point to.
      fs::remove_all(entry.path(), ec);
      if (ec) return fail("Failed to remove directory " + text::quoted_start(shown) + ": " + ec.message());
    } else {
      fs::remove(entry.path(), ec);
      if (ec) return fail("Failed to remove file " + text::quoted_start(shown) + ": " + ec.message());
    }
    removed.push_back(name);
  }
  return removed;
}

// Tries every pair even after a failure, so the error names all that went wrong. Copies that
// succeeded stay in place although the call as a whole then fails: with three pairs and a bad
// second one, the first and third files are written and the result is an error.
Result<std::vector<FileCopyResult>> copy_files(const std::vector<CopyPair>& pairs, const env::Settings& settings) {
  std::vector<FileCopyResult> results;
  std::vector<std::string> failures;
  for (const auto& [source, destination] : pairs) {
    if (auto failure = copy_one(source, destination, settings)) failures.push_back(std::move(*failure));
    else results.push_back({source, destination, true, std::nullopt});
  }
  if (!failures.empty()) return fail("Some files failed to copy: " + text::join(failures, "; "));
  return results;
}

// Goes from cheap to certain: the type by path, then the type of the opened file, then an actual
// read, since permission bits alone do not prove that reading works.
Status validate_readable_file(const std::string& path) {
  std::error_code ec;
  const auto st = fs::status(path, ec);
  if (ec || !fs::exists(st)) return fail("File does not exist: " + text::quoted_start(path));
  if (!fs::is_regular_file(st)) return fail("Path is not a file: " + text::quoted_start(path));
  // The file opened is checked again (it may have been replaced meanwhile by a
  // FIFO, which would hold the read); one byte proves it readable.
  auto file = files::RegularFile::open(path);
  if (!file && file.error().is(ErrorKind::FailedPrecondition))  // a folder, a FIFO, a device
    return fail("Path is not a file: " + text::quoted_start(path));
  if (!file)
    return fail(file.error().context("File is not readable " + text::quoted_start(path) + ": "));
  char byte;
  ssize_t n;
  // A signal can interrupt the read before any data arrives; that is no sign of an unreadable
  // file, so it is tried again.
  do n = ::read(file->fd(), &byte, 1);
  while (n < 0 && errno == EINTR);
  // Zero bytes means the end of an empty file, which counts as readable; only a negative result is
  // an error.
  if (n < 0) return fail("File is not readable " + text::quoted_start(path) + ": " + files::os_error_text(errno));
  return {};
}

Result<std::uint64_t> file_size_of(const std::string& path) {
  struct stat st {};
  // stat follows links, so the size is that of the file a link points to. There is no check of the
  // type here; validate_readable_file makes that one.
  if (::stat(path.c_str(), &st) != 0)
    return fail("Failed to get metadata for " + text::quoted_start(path) + ": " + files::os_error_text(errno));
  return static_cast<std::uint64_t>(st.st_size);
}

// A folder that already exists is a success, so the call can be repeated. Missing parent folders
// are created along with the last one.
Status ensure_directory(const std::string& path) {
  std::error_code ec;
  const auto st = fs::status(path, ec);
  if (!ec && fs::is_directory(st)) return {};
  if (!ec && fs::exists(st)) return fail("Path exists but is not a directory: " + text::quoted_start(path));
  // Looking up a missing path can leave an error in ec, though absence is the normal case here;
  // only the creation below should count.
  ec.clear();
  fs::create_directories(path, ec);
  if (ec) return fail("Failed to create directory " + text::quoted_start(path) + ": " + ec.message());
  return {};
}

}  // namespace halvo::build
