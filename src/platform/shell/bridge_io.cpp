#include "platform/shell/bridge_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "support/json/detail/writer.h"

namespace halvo::shell::bridge::detail {

std::string errno_text(std::string_view what) { return fmt::format("{}: {}", what, std::strerror(errno)); }

Result<sockaddr_un> address_of(const std::filesystem::path& socket) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string& s = socket.native();
  if (s.size() >= sizeof(addr.sun_path)) return fail("socket path too long: " + s);
  std::memcpy(addr.sun_path, s.data(), s.size());
  return addr;
}

bool write_all(int fd, std::string_view data, int flags) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | flags);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

namespace {

// The text a frame carries as its value: the answer of an answered invoke,
// megabytes for a long one.
const std::string* answer_of(const json::Value& frame) {
  if (!frame.is_object()) return nullptr;
  auto value = frame.find("value");
  if (value == frame.end() || !value->is_string()) return nullptr;
  return &value->get_ref<const std::string&>();
}

}  // namespace

std::string frame_text(const json::Value& frame) {
  std::string text;
  // Room for a long answer and its escapes is taken once, instead of the text
  // outgrowing its buffer again and again.
  if (const std::string* answer = answer_of(frame)) text.reserve(answer->size() + answer->size() / 8 + 32);
  json::detail::append_value(text, frame);
  text += '\n';
  return text;
}

bool write_frame(int fd, const json::Value& frame, int flags) { return write_all(fd, frame_text(frame), flags); }

std::optional<uid_t> peer_uid(int fd) {
  ucred peer{};
  socklen_t len = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0) return std::nullopt;
  return peer.uid;
}

// Reads until `reader` has a whole frame, the peer goes, or `limit` passes
// without one (no limit when negative).
Incoming read_frame(int fd, FrameReader& reader, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (auto f = reader.next()) {
      if (!*f) return {Incoming::too_long, std::move(f->error())};
      return {Incoming::frame, std::move(**f)};
    }
    if (limit.count() >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return {Incoming::idle, {}};
      pollfd p{fd, POLLIN, 0};
      int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1'000'000)));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return {Incoming::closed, {}};
      if (r == 0) continue;  // the deadline is checked above
    }
    char chunk[65536];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return {Incoming::closed, {}};
    reader.feed(std::string_view(chunk, static_cast<std::size_t>(n)));
  }
}

}  // namespace halvo::shell::bridge::detail
