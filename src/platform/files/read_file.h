#pragma once
// Reading a file into memory. A failure is the operating system's text of the
// call that failed, with its kind (os_error.h: NotFound for a missing file,
// FailedPrecondition for a folder, ...), so that callers word their own error
// texts around it and decide on the kind.
//
// Only a regular file is read, whatever the path names: the path is opened
// without waiting (O_NONBLOCK, so a FIFO without a writer does not hold the
// open; O_NOCTTY), and the opened descriptor, not the path, is checked, so the
// file checked is the file read. A folder fails with EISDIR; anything else
// that is not a regular file (a FIFO, a device, a socket) with
// kNotRegularFile ("not a regular file"; both FailedPrecondition). A path holding NUL would name a shorter path: it names
// nothing (ENOENT, NotFound). Symbolic links are followed: confining a path is the
// caller's step (paths::resolve_confined), done before the read.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/files/os_error.h"
#include "support/result.h"

namespace halvo::files {

inline constexpr std::uint64_t kNoLimit = UINT64_MAX;

// A regular file opened for reading, as above; the descriptor is closed with
// the object.
class RegularFile {
 public:
  static Result<RegularFile> open(const std::filesystem::path& path);
  // `name` below the open folder `folder` (or AT_FDCWD); `name` ends in NUL.
  static Result<RegularFile> open_at(int folder, const char* name);

  RegularFile(RegularFile&& other) noexcept : fd_(other.fd_), status_(other.status_) { other.fd_ = -1; }
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  int fd() const { return fd_; }
  // What the open descriptor reported when it was opened.
  const struct stat& status() const { return status_; }
  std::uint64_t size() const { return static_cast<std::uint64_t>(status_.st_size); }

  // Everything from the current position to the end, at most `limit` bytes:
  // a file whose size is above the limit fails with EFBIG (TooLarge) before a byte is
  // read, and so does one that grows past it while it is read. A file that
  // tells no size ahead (a /proc file says 0) is read to its end.
  Result<std::string> read_all(std::uint64_t limit = kNoLimit) const;

 private:
  RegularFile(int fd, const struct stat& status) : fd_(fd), status_(status) {}
  int fd_ = -1;
  struct stat status_ {};
};

// The whole regular file at `path`, at most `limit` bytes (EFBIG, TooLarge, beyond).
Result<std::string> read_file_bytes(const std::filesystem::path& path, std::uint64_t limit = kNoLimit);

// The whole file as UTF-8 text. Fails with the operating system's text
// ("No such file or directory"), "not a regular file", or "stream did not
// contain valid UTF-8".
Result<std::string> read_text_file(const std::filesystem::path& path, std::uint64_t limit = kNoLimit);

}  // namespace halvo::files
