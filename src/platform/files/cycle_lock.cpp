#include "platform/files/cycle_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <fmt/format.h>

namespace halvo::files {
namespace fs = std::filesystem;

fs::path cycle_lock_file(const fs::path& target) {
  const std::string name = target.filename().string();
  return target.parent_path() / (name.starts_with('.') ? name + ".lock" : "." + name + ".lock");
}

Result<CycleLock> CycleLock::acquire(const fs::path& target, std::chrono::milliseconds wait) {
  const fs::path lock_file = cycle_lock_file(target);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::microseconds(200);
  auto failure = [&](int error) {
    return fail(fmt::format("Cannot lock {}: {}", target.string(), std::strerror(error)));
  };
  for (;;) {
    int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return failure(errno);
    int locked = ::flock(fd, LOCK_EX | LOCK_NB);
    if (locked == 0) {
      // The holder before us may have removed this file as it let go: only a
      // lock on the file that is at the name now counts.
      struct stat held {};
      struct stat named {};
      if (::fstat(fd, &held) == 0 && ::lstat(lock_file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
          held.st_ino == named.st_ino)
        return CycleLock(fd, lock_file);
      ::close(fd);
      continue;
    }
    int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK && error != EINTR) return failure(error);
    if (std::chrono::steady_clock::now() >= deadline)
      return fail(fmt::format("Cannot lock {}: another change still holds it after {} s", target.string(),
                              wait.count() / 1000.0));
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(20));
  }
}

CycleLock::CycleLock(CycleLock&& other) noexcept : fd_(other.fd_), lock_file_(std::move(other.lock_file_)) {
  other.fd_ = -1;
}

CycleLock& CycleLock::operator=(CycleLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    lock_file_ = std::move(other.lock_file_);
    other.fd_ = -1;
  }
  return *this;
}

CycleLock::~CycleLock() { release(); }

void CycleLock::release() {
  if (fd_ < 0) return;
  // Removed while still held, so no one can lock this file and take it for the current one.
  ::unlink(lock_file_.c_str());
  ::close(fd_);
  fd_ = -1;
}

}  // namespace halvo::files
