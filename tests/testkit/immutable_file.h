#pragma once
// A file that may not be changed, renamed over, linked or removed while this
// lives (the immutable attribute, `chattr +i`), even by root: a rename onto
// it fails with EPERM although its folder may be written. Needs the
// capability to set the attribute and a file system that keeps it; where
// either is missing, set() is false and a test skips what needs it.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

namespace halvo::test {

class ScopedImmutableFile {
 public:
  explicit ScopedImmutableFile(std::filesystem::path file) : file_(std::move(file)) { set_ = change(true); }
  ~ScopedImmutableFile() {
    if (set_) change(false);
  }
  ScopedImmutableFile(const ScopedImmutableFile&) = delete;
  ScopedImmutableFile& operator=(const ScopedImmutableFile&) = delete;

  bool set() const { return set_; }

 private:
  bool change(bool on) const {
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
  }

  std::filesystem::path file_;
  bool set_ = false;
};

}  // namespace halvo::test
