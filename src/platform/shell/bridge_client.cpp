#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "platform/paths/paths.h"
#include "platform/shell/answer_frame.h"
#include "platform/shell/bridge.h"
#include "platform/shell/bridge_io.h"
#include "platform/shell/frame_buffer.h"
#include "platform/shell/socket_dir.h"
#include "support/json/detail/error.h"

// The bridge's client: what `halvo invoke` and the other verbs use against a
// running instance. It needs no more than the socket, the frames and the
// runtime folder, so that a small program can be built from it.
namespace halvo::shell::bridge {

using namespace detail;

Result<fs::path> default_socket_path() {
  auto dir = paths::runtime_dir();
  if (!dir) return fail(dir.error());
  return *dir / "halvo.sock";
}

namespace {

// What an answer that is no object holds, as the JSON layer's type errors name
// it. A text is shown in JSON quoting: the debug quoting needs the Unicode
// tables, which this small client does without.
std::string found_kind(const json::Value& v) {
  switch (v.type()) {
    case json::Value::value_t::boolean: return json::detail::found_bool(v.get<bool>());
    case json::Value::value_t::number_unsigned: return json::detail::found_integer(v.get<std::uint64_t>());
    case json::Value::value_t::number_integer: return json::detail::found_integer(v.get<std::int64_t>());
    case json::Value::value_t::number_float: return json::detail::found_float(v.get<double>());
    case json::Value::value_t::string: return "string " + json::quote(v.get_ref<const std::string&>());
    case json::Value::value_t::array: return "sequence";
    default: return "null";
  }
}

// A connection to the server on `socket`, checked before anything is sent.
// `nobody` tells apart the failures where simply nothing listens.
Result<int> open_checked(const fs::path& socket, uid_t server_uid, bool& nobody) {
  nobody = false;
  auto addr = address_of(socket);
  if (!addr) return fail(addr.error());
  struct stat st {};
  if (::lstat(socket.parent_path().c_str(), &st) != 0 && errno == ENOENT) {
    nobody = true;
    return fail(fmt::format("connect {}: {}", socket.string(), std::strerror(ENOENT)));
  }
  if (auto dir = check_socket_dir(socket.parent_path()); !dir) return fail(dir.error());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(errno_text("socket"));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
    nobody = errno == ENOENT || errno == ECONNREFUSED;
    auto text = errno_text("connect " + socket.string());
    ::close(fd);
    return fail(text);
  }
  auto uid = peer_uid(fd);
  if (!uid || *uid != server_uid) {
    ::close(fd);
    return fail(fmt::format("refusing the instance on {}: it runs as uid {}, not as uid {}", socket.string(),
                            uid ? static_cast<long>(*uid) : -1L, static_cast<long>(server_uid)));
  }
  return fd;
}

// A frame from the running instance read through the JSON layer (its nesting
// limit), as every frame.
Result<nlohmann::json> reply_of(std::string_view text) {
  auto frame = json::parse(text);
  if (!frame) return fail("malformed answer from the running instance: malformed frame: " + frame.error());
  if (!frame->is_object())
    return fail("malformed answer from the running instance: malformed frame: " +
                json::detail::invalid_type(found_kind(*frame), "a map"));
  return frame;
}

nlohmann::json invoke_request(std::string_view command, const Payload& payload) {
  nlohmann::json request{{"op", "invoke"}, {"command", std::string(command)}};
  if (payload.is_bytes())
    request["bytes_hex"] = to_hex(payload.raw());
  else
    request["payload"] = payload.value();
  return request;
}

// More room than the longest frame: what follows it on the stream is read
// in the same calls.
constexpr std::size_t kBeyondFrame = 64 * 1024;

}  // namespace

Result<Client> Client::connect(const fs::path& socket) { return connect(socket, ::geteuid()); }

Result<Client> Client::connect(const fs::path& socket, uid_t server_uid) {
  bool nobody = false;
  auto fd = open_checked(socket, server_uid, nobody);
  if (!fd) return fail(fd.error());
  return Client(*fd);
}

Result<std::optional<Client>> Client::find(const fs::path& socket) {
  bool nobody = false;
  auto fd = open_checked(socket, ::geteuid(), nobody);
  if (!fd) {
    if (nobody) return std::optional<Client>();
    return fail(fd.error());
  }
  return std::optional<Client>(Client(*fd));
}

Client::Client(Client&& other) noexcept : fd_(std::exchange(other.fd_, -1)), reader_(std::move(other.reader_)) {}

Client& Client::operator=(Client&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    reader_ = std::move(other.reader_);
  }
  return *this;
}

Client::~Client() {
  if (fd_ >= 0) ::close(fd_);
}

Status Client::send(const nlohmann::json& frame) {
  if (!write_frame(fd_, frame)) return fail(errno_text("send"));
  return {};
}

Result<nlohmann::json> Client::receive() {
  Incoming in = read_frame(fd_, reader_, std::chrono::milliseconds(-1));
  if (in.kind == Incoming::too_long) return fail("answer of the running instance: " + in.text);
  if (in.kind != Incoming::frame) return fail("the running instance closed the connection");
  return reply_of(in.text);
}

Result<nlohmann::json> Client::checked_reply(const Status& sent, Result<nlohmann::json> reply) {
  // A server that refuses the connection answers before it reads: its reason
  // beats the failed send.
  if (!sent && (!reply || bool_field(*reply, "ok").value_or(false))) return fail(sent.error());
  if (!reply) return reply;
  if (!bool_field(*reply, "ok").value_or(false)) return fail(string_field(*reply, "error").value_or("request refused"));
  return reply;
}

Result<nlohmann::json> Client::round_trip(const nlohmann::json& request) {
  auto sent = send(request);
  return checked_reply(sent, receive());
}

Result<std::string> Client::invoke(std::string_view command, const Payload& payload) {
  std::string answer;
  auto s = invoke_to(command, payload, [&](std::string_view text) { answer.assign(text); });
  if (!s) return fail(s.error());
  return answer;
}

Status Client::invoke_to(std::string_view command, const Payload& payload,
                         const std::function<void(std::string_view)>& take) {
  auto sent = send(invoke_request(command, payload));
  return take_answer(sent, take);
}

// The answer frame is received straight into a buffer of its own and, in the
// usual form, its text is unescaped where it lies; any other frame is read
// through the JSON layer as every frame is.
Status Client::take_answer(const Status& sent, const std::function<void(std::string_view)>& take) {
  auto take_value = [&](Result<nlohmann::json> r) -> Status {
    auto reply = checked_reply(sent, std::move(r));
    if (!reply) return fail(reply.error());
    auto value = reply->find("value");
    if (value == reply->end() || !value->is_string()) return fail("malformed answer from the running instance");
    take(value->get_ref<const std::string&>());
    return {};
  };
  const std::size_t max = reader_.max_frame();
  // Bytes already held from before belong to this answer: the general road.
  if (reader_.pending() > 0) return take_value(receive());
  FrameBuffer buffer(max + 1 + kBeyondFrame);
  std::size_t scanned = 0, length = 0;
  for (;;) {
    auto room = buffer.room();
    // No memory for more: the general road reads the rest.
    if (room.empty()) {
      reader_.feed(std::string_view(buffer.data(), buffer.size()));
      return take_value(receive());
    }
    ssize_t n = ::recv(fd_, room.data(), room.size(), 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return take_value(fail("the running instance closed the connection"));
    buffer.grow(static_cast<std::size_t>(n));
    const void* nl = std::memchr(buffer.data() + scanned, '\n', buffer.size() - scanned);
    if (nl == nullptr) {
      scanned = buffer.size();
      if (scanned <= max) continue;
    } else {
      length = static_cast<std::size_t>(static_cast<const char*>(nl) - buffer.data());
      if (length <= max) break;
    }
    // Too long: the reader says so, and stays failed for later frames.
    reader_.feed(std::string_view(buffer.data(), buffer.size()));
    return take_value(receive());
  }
  // What follows the frame is kept for later frames.
  reader_.feed(std::string_view(buffer.data() + length + 1, buffer.size() - length - 1));
  if (auto text = answer_in_place(buffer.data(), length)) {
    if (!sent) return fail(sent.error());
    take(*text);
    return {};
  }
  return take_value(reply_of(std::string_view(buffer.data(), length)));
}

Status Client::second_start(const std::vector<std::string>& args, const std::string& cwd) {
  auto reply = round_trip({{"op", "second_start"}, {"args", args}, {"cwd", cwd}});
  if (!reply) return fail(reply.error());
  return {};
}

Result<nlohmann::json> Client::window(std::string_view label) {
  auto reply = round_trip({{"op", "window"}, {"label", std::string(label)}});
  if (!reply) return fail(reply.error());
  auto w = reply->find("window");
  if (w == reply->end() || !w->is_object()) return fail("malformed answer from the running instance");
  return *w;
}

Status Client::request_exit(int code) {
  if (code < 0 || code > 255) return fail(fmt::format("exit code must be between 0 and 255, not {}", code));
  auto reply = round_trip({{"op", "exit"}, {"code", code}});
  if (!reply) return fail(reply.error());
  return {};
}

Status Client::follow_events(const std::function<bool(const Event&)>& on_event,
                             const std::function<void()>& on_following) {
  auto reply = round_trip({{"op", "events"}});
  if (!reply) return fail(reply.error());
  if (on_following) on_following();
  for (;;) {
    auto frame = receive();
    if (!frame) return {};
    auto name = string_field(*frame, "event");
    if (!name) return fail("malformed event from the running instance");
    Event e{std::move(*name), string_field(*frame, "payload").value_or("null")};
    if (!on_event(e)) return {};
  }
}

}  // namespace halvo::shell::bridge
