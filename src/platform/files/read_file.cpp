/*
 * Opens a path, accepts it only when the opened descriptor is a regular file, and reads it to its
 * end within a byte limit. read_text_file builds on read_file_bytes, which opens a RegularFile and
 * drains it with read_all; the first failure goes straight back to the caller. One RegularFile at
 * a time owns the descriptor: a move leaves -1 behind, which the destructor does not close.
 */
#include "platform/files/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "support/result.h"
#include "support/text/text.h"

namespace halvo::files {

Result<RegularFile> RegularFile::open_at(int folder, const char* name) {
  int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return fail(os_error(errno));
  struct stat st {};
  int error = 0;
  // errno is copied at once, as the close below may overwrite it.
  if (::fstat(fd, &st) != 0) error = errno;
  else if (S_ISDIR(st.st_mode)) error = EISDIR;
  else if (!S_ISREG(st.st_mode)) error = kNotRegularFile;
  if (error != 0) {
    ::close(fd);
    return fail(os_error(error));
  }
  return RegularFile(fd, st);
}

Result<RegularFile> RegularFile::open(const std::filesystem::path& path) {
  if (path.native().find('\0') != std::string::npos) return fail(os_error(ENOENT));
  return open_at(AT_FDCWD, path.c_str());
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    status_ = other.status_;
    other.fd_ = -1;
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::string> RegularFile::read_all(std::uint64_t limit) const {
  if (size() > limit) return fail(os_error(EFBIG));
  std::string text;
  // The size is known: the room for it is made once, not doubled as it is read.
  if (size() > 0) text.reserve(static_cast<std::size_t>(size()));
  char buf[65536];
  for (;;) {
    // Never more than one byte past the limit: that byte tells the file grew beyond it.
    std::uint64_t room = limit - std::min<std::uint64_t>(limit, text.size());
    // With a limit of 10 and 4 bytes held, room is 6 and 7 are asked for: getting all 7 means
    // EFBIG. Under kNoLimit the first branch is taken, so the + 1 cannot overflow.
    std::size_t want = room >= sizeof buf ? sizeof buf : static_cast<std::size_t>(room) + 1;
    ssize_t n = ::read(fd_, buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error(errno));
    }
    if (n == 0) break;
    if (static_cast<std::uint64_t>(n) > room) return fail(os_error(EFBIG));
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

Result<std::string> read_file_bytes(const std::filesystem::path& path, std::uint64_t limit) {
  HALVO_ASSIGN_OR_RETURN(auto file, RegularFile::open(path));
  return file.read_all(limit);
}

Result<std::string> read_text_file(const std::filesystem::path& path, std::uint64_t limit) {
  HALVO_ASSIGN_OR_RETURN(auto bytes, read_file_bytes(path, limit));
  if (!text::is_valid_utf8(bytes)) return fail("stream did not contain valid UTF-8");
  return bytes;
}

}  // namespace halvo::files
