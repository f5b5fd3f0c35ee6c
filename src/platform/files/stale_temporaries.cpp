/*
 * Lists the folder of a target and unlinks the temporaries whose writer is gone. A name has to fit
 * the target's pattern, carry a pid that no process holds, and belong to a regular file, checked
 * in that order. A folder that cannot be listed gives 0, and a file that cannot be unlinked is not
 * counted.
 */
#include "platform/files/stale_temporaries.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace halvo::files {
namespace fs = std::filesystem;
namespace {

std::optional<long> number(std::string_view digits) {
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  long n = 0;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // from_chars stops at the first character that is no digit, so "12x" is refused by the end
  // pointer.
  if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
  return n;
}

// The writer's pid of ".<name>.tmp-<pid>-<n>", none for any other name.
std::optional<long> writer_of(std::string_view file, std::string_view prefix) {
  if (!file.starts_with(prefix)) return std::nullopt;
  file.remove_prefix(prefix.size());
  auto dash = file.find('-');
  if (dash == std::string_view::npos || !number(file.substr(dash + 1))) return std::nullopt;
  return number(file.substr(0, dash));
}

bool runs(long pid) {
  if (pid <= 0) return true;  // not a name this system writes: leave it
  // Signal 0 delivers nothing and only asks whether the process exists. EPERM means it does, under
  // another user, so ESRCH alone counts as gone.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace

std::size_t remove_stale_temporaries(const fs::path& target) {
  const std::string prefix = "." + target.filename().string() + ".tmp-";
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  std::size_t removed = 0;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    auto pid = writer_of(name, prefix);
    if (!pid || runs(*pid)) continue;
    struct stat st {};
    // lstat does not follow links, so a symbolic link with a fitting name stays.
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace halvo::files
