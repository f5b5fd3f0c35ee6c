#pragma once
// A connection to a bridge socket that speaks frames by hand, as a window, a
// script or a hostile or stalled peer does. Every wait is bounded (generously:
// a busy machine is slow), so a test that would hang fails instead.
//
//   test::FrameConnection c(socket);
//   ASSERT_TRUE(c.connected());
//   EXPECT_EQ(c.ask(R"({"op":"window","label":"main"})")["ok"], true);
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/json/value.h"

namespace halvo::test {

// The address of a socket file.
inline sockaddr_un unix_address(const std::filesystem::path& socket) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
  return addr;
}

class FrameConnection {
 public:
  explicit FrameConnection(const std::filesystem::path& socket, int wait_seconds = 120) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = unix_address(socket);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    timeval tv{wait_seconds, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  }
  ~FrameConnection() { ::close(fd_); }
  FrameConnection(const FrameConnection&) = delete;
  FrameConnection& operator=(const FrameConnection&) = delete;

  bool connected() const { return connected_; }
  int fd() const { return fd_; }

  // Sends all of `text`; false once the peer is gone (or after the wait).
  bool send(std::string_view text) {
    while (!text.empty()) {
      ssize_t n = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // The next line; none at the end of the stream (or after the wait).
  std::optional<std::string> line() {
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        auto l = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return l;
      }
      char chunk[65536];
      ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // The answer frame to one request frame, sent before anything is read (a
  // refusal may come without the frame having been read): "closed" when the
  // peer ended without one, "send failed" when the frame did not go out.
  json::Value ask(std::string_view frame) {
    const bool sent = send(std::string(frame) + "\n");
    if (auto l = line()) return json::Value::parse(*l);
    return sent ? "closed" : "send failed";
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string buffer_;
};

// A socket listening at `socket` as a stand-in instance does, its folder made
// private first as the instance's is; -1 when it cannot bind or listen.
inline int listen_at(const std::filesystem::path& socket, int backlog = 8) {
  std::filesystem::create_directories(socket.parent_path());
  std::filesystem::permissions(socket.parent_path(), std::filesystem::perms::owner_all);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr = unix_address(socket);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// [0,0,…,0], `n` zeros: a short text whose parsed tree is heavy (18 bytes of
// the bridge's request budget a byte), for requests that test the budget.
inline std::string zeros_array(std::size_t n) {
  std::string text = "[0";
  text.reserve(2 * n + 1);
  for (std::size_t i = 1; i < n; ++i) text += ",0";
  return text + "]";
}

}  // namespace halvo::test
