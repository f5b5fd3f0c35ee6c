#include "platform/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include <fmt/format.h>

#include "platform/files/read_file.h"
#include "support/text/quoted_start.h"

namespace halvo::files {
namespace fs = std::filesystem;

std::string WriteFailure::text() const {
  const std::string& why = cause.text();
  switch (step) {
    case Step::open:
      if (path == target) return fmt::format("Cannot write {}: {}", text::quoted_start(target.string()), why);
      return fmt::format("Cannot create a temporary file beside {}: {}", text::quoted_start(target.string()), why);
    case Step::write:
      return fmt::format("Cannot write {}: {}", text::quoted_start(target.string()), why);
    case Step::sync:
      return fmt::format("Cannot flush {} to disk: {}", text::quoted_start(target.string()), why);
    case Step::rename:
      return fmt::format("Cannot replace {}: {}", text::quoted_start(target.string()), why);
  }
  return fmt::format("Cannot write {}: {}", text::quoted_start(target.string()), why);
}

namespace {

using Step = WriteFailure::Step;

std::unexpected<WriteFailure> failure(Step step, int error, fs::path path, const fs::path& target) {
  return std::unexpected(WriteFailure{step, os_error(error), std::move(path), target});
}

// A name in the target's folder for a file of this process's writes that nothing else uses
// unless an earlier process left it: ".<name>.tmp-<pid>-<n>", which stale_temporaries.h knows.
fs::path temporary_name(const fs::path& dir, const fs::path& target) {
  static std::atomic<unsigned long> counter{0};
  return dir / fmt::format(".{}.tmp-{}-{}", target.filename().string(), static_cast<long>(::getpid()), counter++);
}

// A fresh temporary file beside the target.
int create_temporary(const fs::path& dir, const fs::path& target, fs::path& tmp) {
  for (int attempt = 0;; ++attempt) {
    tmp = temporary_name(dir, target);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST || attempt == 100) return fd;  // EEXIST: left over by an earlier process
  }
}

// A temporary file beside its target that holds the new bytes, flushed and
// closed: ready to be put in the target's place.
struct Prepared {
  fs::path tmp;
  fs::path dir;
};

// Writes what `fill` writes to the open temporary file beside `target`, for a
// file put in place only where none is (replace false) or over what is there.
// `fill` answers 0, or the errno of a failed write. On failure nothing is left.
std::expected<Prepared, WriteFailure> prepare_file(const fs::path& target, std::optional<fs::perms> mode,
                                                   const std::function<int(int)>& fill, bool replace) {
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
    return failure(step, error, tmp, target);
  };

  std::optional<mode_t> bits;
  if (mode) bits = static_cast<mode_t>(*mode) & 07777;
  else if (existed && S_ISREG(old.st_mode)) bits = old.st_mode & 07777;
  if (bits && ::fchmod(fd, *bits) != 0) return abandon(Step::open, errno);

  if (int error = fill(fd); error != 0) return abandon(Step::write, error);
  if (::fsync(fd) != 0) return abandon(Step::sync, errno);
  if (::close(fd) != 0) return abandon(Step::sync, errno, false);
  return Prepared{std::move(tmp), std::move(dir)};
}

// The renames in a folder last once the folder is on disk.
void sync_folder(const fs::path& dir) {
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

// Puts what `fill` writes to the open temporary file in the target's place:
// replacing what is there, or (replace false) only where nothing is.
std::expected<void, WriteFailure> replace_file(const fs::path& target, std::optional<fs::perms> mode,
                                               const std::function<int(int)>& fill, bool replace = true) {
  auto prepared = prepare_file(target, mode, fill, replace);
  if (!prepared) return std::unexpected(std::move(prepared).error());
  const fs::path& tmp = prepared->tmp;
  if (replace) {
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
      const int error = errno;
      ::unlink(tmp.c_str());
      return failure(Step::rename, error, target, target);
    }
  } else {
    // link() never replaces: a name taken in the meantime fails with EEXIST.
    const int linked = ::link(tmp.c_str(), target.c_str());
    const int error = errno;
    ::unlink(tmp.c_str());
    if (linked != 0) return failure(Step::rename, error, target, target);
  }
  sync_folder(prepared->dir);
  return {};
}

// A second name for the file (or link) at `target`, so that it can be put back:
// 0, or the errno of the failed link.
int keep_aside(const fs::path& target, const fs::path& dir, fs::path& kept) {
  for (int attempt = 0;; ++attempt) {
    kept = temporary_name(dir, target);
    if (::linkat(AT_FDCWD, target.c_str(), AT_FDCWD, kept.c_str(), 0) == 0) return 0;
    if (errno != EEXIST || attempt == 100) return errno;
  }
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

std::expected<void, WriteFailure> write_file_atomic_detailed(const fs::path& target, std::string_view bytes,
                                                             std::optional<fs::perms> mode) {
  return replace_file(target, mode, [bytes](int fd) { return write_all(fd, bytes); });
}

std::expected<void, WriteFailure> write_new_file_atomic(const fs::path& target, std::string_view bytes) {
  return replace_file(target, std::nullopt, [bytes](int fd) { return write_all(fd, bytes); }, false);
}

Status copy_file_atomic(const fs::path& source, const fs::path& target) {
  auto opened = RegularFile::open(source);
  if (!opened) {
    const Error& error = opened.error();
    if (error.is(ErrorKind::FailedPrecondition))  // a folder too
      return fail(error.kind(), fmt::format("Cannot read {}: not a regular file", text::quoted_start(source.string())));
    return fail(error.kind(), fmt::format("Cannot read {}: {}", text::quoted_start(source.string()), error.text()));
  }
  const int in = opened->fd();
  const struct stat& from = opened->status();
  struct stat to {};
  if (::stat(target.c_str(), &to) == 0 && to.st_dev == from.st_dev && to.st_ino == from.st_ino)
    return fail(ErrorKind::InvalidArgument, fmt::format("{} and {} are the same file", text::quoted_start(source.string()),
                            text::quoted_start(target.string())));
  int read_error = 0;
  auto copy = [&](int out) {
    std::vector<char> buf(1 << 20);
    for (;;) {
      ssize_t n = ::read(in, buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        read_error = errno;
        return EIO;
      }
      if (n == 0) return 0;
      if (int error = write_all(out, std::string_view(buf.data(), static_cast<std::size_t>(n))); error != 0)
        return error;
    }
  };
  auto copied = replace_file(target, static_cast<fs::perms>(from.st_mode & 07777), copy);
  if (read_error != 0) {
    Error why = os_error(read_error);
    return fail(why.kind(), fmt::format("Cannot read {}: {}", text::quoted_start(source.string()), why.text()));
  }
  if (!copied) return fail(copied.error());
  return {};
}

std::expected<void, WriteFailureAt> write_files_atomic(std::span<const FileWrite> files) {
  std::vector<Prepared> ready;
  ready.reserve(files.size());
  // Leaves the temporary files from `from` on.
  auto drop = [&](std::size_t from) {
    for (std::size_t i = from; i < ready.size(); ++i) ::unlink(ready[i].tmp.c_str());
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string_view bytes = files[i].bytes;
    auto prepared = prepare_file(files[i].target, files[i].mode, [bytes](int fd) { return write_all(fd, bytes); }, true);
    if (!prepared) {
      drop(0);
      return std::unexpected(WriteFailureAt{i, std::move(prepared).error()});
    }
    ready.push_back(std::move(*prepared));
  }
  // The old file of each target renamed over so far, none where there was no file.
  std::vector<std::optional<fs::path>> kept;
  kept.reserve(files.size());
  auto put_back = [&] {
    for (std::size_t j = kept.size(); j-- > 0;) {
      const fs::path& target = files[j].target;
      if (kept[j])
        ::rename(kept[j]->c_str(), target.c_str());
      else
        ::unlink(target.c_str());
      sync_folder(ready[j].dir);
    }
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    const fs::path& target = files[i].target;
    std::optional<fs::path> old;
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
      fs::path aside;
      if (int error = keep_aside(target, ready[i].dir, aside); error != 0) {
        put_back();
        drop(i);
        return std::unexpected(WriteFailureAt{i, WriteFailure{Step::rename, os_error(error), target, target}});
      }
      old = std::move(aside);
    }
    if (::rename(ready[i].tmp.c_str(), target.c_str()) != 0) {
      const int error = errno;
      if (old) ::unlink(old->c_str());
      put_back();
      drop(i);
      return std::unexpected(WriteFailureAt{i, WriteFailure{Step::rename, os_error(error), target, target}});
    }
    kept.push_back(std::move(old));
  }
  for (const auto& old : kept)
    if (old) ::unlink(old->c_str());
  for (const auto& prepared : ready) sync_folder(prepared.dir);
  return {};
}

Status write_file_atomic(const fs::path& target, std::string_view bytes, std::optional<fs::perms> mode) {
  auto written = write_file_atomic_detailed(target, bytes, mode);
  if (!written) return fail(written.error());
  return {};
}

}  // namespace halvo::files
