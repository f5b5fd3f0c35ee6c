#include "domains/logging/commands/export_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace halvo::log {
namespace fs = std::filesystem;

Status write_export_file(const fs::path& target, std::string_view body) {
  std::error_code ec;
  if (fs::is_directory(target, ec)) return fail(target.string() + " is a directory");
  static std::atomic<unsigned long> counter{0};
  fs::path tmp = target;
  tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot write " + target.string() + ": " + std::strerror(errno));
  auto cleanup = [&](std::string why) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return fail("cannot write " + target.string() + ": " + why);
  };
  std::size_t done = 0;
  while (done < body.size()) {
    auto n = ::write(fd, body.data() + done, body.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return cleanup(std::strerror(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return cleanup(std::strerror(errno));
  if (::close(fd) != 0) {
    ::unlink(tmp.c_str());
    return fail("cannot write " + target.string() + ": " + std::strerror(errno));
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    auto why = std::string(std::strerror(errno));
    ::unlink(tmp.c_str());
    return fail("cannot write " + target.string() + ": " + why);
  }
  return {};
}

}  // namespace halvo::log
