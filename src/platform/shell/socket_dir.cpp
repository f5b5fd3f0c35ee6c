#include "platform/shell/socket_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace halvo::shell::bridge {
namespace {

namespace fs = std::filesystem;

std::string refused(const fs::path& dir, std::string_view why) {
  return fmt::format("refusing the socket folder {}: {}", dir.string(), why);
}

// Opens the folder itself (O_NOFOLLOW: a link is not followed) and checks
// what the descriptor shows, so nothing can be swapped in between.
Status check_open(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    struct stat st {};
    if ((err == ELOOP || err == ENOTDIR) && ::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      return fail(refused(dir, "it is a symbolic link"));
    if (err == ENOTDIR) return fail(refused(dir, "it is not a folder"));
    return fail(fmt::format("Cannot open folder {}: {}", dir.string(), std::strerror(err)));
  }
  struct stat st {};
  int rc = ::fstat(fd, &st);
  int err = errno;
  ::close(fd);
  if (rc != 0) return fail(fmt::format("Cannot inspect folder {}: {}", dir.string(), std::strerror(err)));
  if (!S_ISDIR(st.st_mode)) return fail(refused(dir, "it is not a folder"));
  if (st.st_uid != ::geteuid())
    return fail(refused(dir, fmt::format("it belongs to uid {}, not to uid {}", static_cast<long>(st.st_uid),
                                         static_cast<long>(::geteuid()))));
  if ((st.st_mode & 0777) != 0700)
    return fail(refused(dir, fmt::format("its mode is {:04o}, not 0700", static_cast<unsigned>(st.st_mode & 0777))));
  return {};
}

}  // namespace

Status prepare_socket_dir(const fs::path& dir) {
  if (dir.empty()) return fail("Folder path is empty");
  std::error_code ec;
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    fs::create_directories(dir.parent_path(), ec);
    if (ec) return fail(fmt::format("Cannot create folder {}: {}", dir.parent_path().string(), ec.message()));
  }
  if (::mkdir(dir.c_str(), 0700) == 0) {
    (void)::chmod(dir.c_str(), 0700);  // whatever the umask took away
  } else if (errno != EEXIST) {
    return fail(fmt::format("Cannot create folder {}: {}", dir.string(), std::strerror(errno)));
  }
  return check_open(dir);
}

Status check_socket_dir(const fs::path& dir) { return check_open(dir); }

}  // namespace halvo::shell::bridge
