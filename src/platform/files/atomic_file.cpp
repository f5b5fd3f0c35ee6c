#include "platform/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace halvo::files {
namespace fs = std::filesystem;

std::string WriteFailure::text() const {
  const char* why = std::strerror(error);
  switch (step) {
    case Step::open:
      if (path == target) return fmt::format("Cannot write {}: {}", target.string(), why);
      return fmt::format("Cannot create a temporary file beside {}: {}", target.string(), why);
    case Step::write:
      return fmt::format("Cannot write {}: {}", target.string(), why);
    case Step::sync:
      return fmt::format("Cannot flush {} to disk: {}", target.string(), why);
    case Step::rename:
      return fmt::format("Cannot replace {}: {}", target.string(), why);
  }
  return fmt::format("Cannot write {}: {}", target.string(), why);
}

namespace {

using Step = WriteFailure::Step;

std::unexpected<WriteFailure> failure(Step step, int error, fs::path path, const fs::path& target) {
  return std::unexpected(WriteFailure{step, error, std::move(path), target});
}

// A fresh name in the target's folder: ".<name>.tmp-<pid>-<n>".
int create_temporary(const fs::path& dir, const fs::path& target, fs::path& tmp) {
  static std::atomic<unsigned long> counter{0};
  for (int attempt = 0;; ++attempt) {
    tmp = dir / fmt::format(".{}.tmp-{}-{}", target.filename().string(), static_cast<long>(::getpid()), counter++);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST || attempt == 100) return fd;  // EEXIST: left over by an earlier process
  }
}

}  // namespace

namespace {

std::expected<void, WriteFailure> write_through_temporary(const fs::path& target, std::string_view bytes,
                                                          std::optional<fs::perms> mode, bool replace) {
  struct stat old {};
  bool existed = ::stat(target.c_str(), &old) == 0;  // through a link: a link to a folder is refused too
  if (existed && S_ISDIR(old.st_mode)) return failure(Step::open, EISDIR, target, target);
  if (existed && !replace) return failure(Step::rename, EEXIST, target, target);

  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  fs::path tmp;
  int fd = create_temporary(dir, target, tmp);
  if (fd < 0) return failure(Step::open, errno, tmp, target);
  auto abandon = [&](Step step, int error, bool close_fd = true) {
    if (close_fd) ::close(fd);
    ::unlink(tmp.c_str());
    return failure(step, error, step == Step::rename ? target : tmp, target);
  };

  std::optional<mode_t> bits;
  if (mode) bits = static_cast<mode_t>(*mode) & 07777;
  else if (existed && S_ISREG(old.st_mode)) bits = old.st_mode & 07777;
  if (bits && ::fchmod(fd, *bits) != 0) return abandon(Step::open, errno);

  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return abandon(Step::write, n < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::fsync(fd) != 0) return abandon(Step::sync, errno);
  if (::close(fd) != 0) return abandon(Step::sync, errno, false);
  if (replace) {
    if (::rename(tmp.c_str(), target.c_str()) != 0) return abandon(Step::rename, errno, false);
  } else {
    // link() never replaces: a name taken in the meantime fails with EEXIST.
    if (::link(tmp.c_str(), target.c_str()) != 0) return abandon(Step::rename, errno, false);
    ::unlink(tmp.c_str());
  }

  // The rename itself lasts once the folder is on disk.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

}  // namespace

std::expected<void, WriteFailure> write_file_atomic_detailed(const fs::path& target, std::string_view bytes,
                                                             std::optional<fs::perms> mode) {
  return write_through_temporary(target, bytes, mode, true);
}

std::expected<void, WriteFailure> write_new_file_atomic(const fs::path& target, std::string_view bytes) {
  return write_through_temporary(target, bytes, std::nullopt, false);
}

Status write_file_atomic(const fs::path& target, std::string_view bytes, std::optional<fs::perms> mode) {
  auto written = write_file_atomic_detailed(target, bytes, mode);
  if (!written) return fail(written.error().text());
  return {};
}

}  // namespace halvo::files
