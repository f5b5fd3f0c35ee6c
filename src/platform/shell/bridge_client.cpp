#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "platform/paths/paths.h"
#include "platform/shell/answer_frame.h"
#include "platform/shell/bridge.h"
#include "platform/shell/bridge_io.h"
#include "platform/shell/frame_buffer.h"
#include "platform/shell/socket_dir.h"
#include "support/json/errors.h"
#include "support/result.h"
#include "support/text/quoted_start.h"

// The bridge's client: what `halvo invoke` and the other verbs use against a
// running instance. It needs no more than the socket, the frames and the
// runtime folder, so that a small program can be built from it.
namespace halvo::shell::bridge {

using namespace detail;

Result<fs::path> default_socket_path() {
  HALVO_ASSIGN_OR_RETURN(auto dir, paths::runtime_dir());
  return dir / "halvo.sock";
}

namespace {

// What an answer that is no object holds, as the JSON layer's type errors name
// it. A text is shown in JSON quoting: the debug quoting needs the Unicode
// tables, which this small client does without.
std::string found_kind(const json::Value& v) {
  switch (v.type()) {
    case json::Value::value_t::boolean: return json::found_bool(v.get<bool>());
    case json::Value::value_t::number_unsigned: return json::found_integer(v.get<std::uint64_t>());
    case json::Value::value_t::number_integer: return json::found_integer(v.get<std::int64_t>());
    case json::Value::value_t::number_float: return json::found_float(v.get<double>());
    case json::Value::value_t::string: return "string " + json::quote(text::quoted_start(v.get_ref<const std::string&>()));
    case json::Value::value_t::array: return "sequence";
    default: return "null";
  }
}

// A connection to the server on `socket`, checked before anything is sent.
// `nobody` tells apart the failures where simply nothing listens.
Result<int> open_checked(const fs::path& socket, uid_t server_uid, bool& nobody) {
  nobody = false;
  HALVO_ASSIGN_OR_RETURN(auto addr, address_of(socket));
  struct stat st {};
  if (::lstat(socket.parent_path().c_str(), &st) != 0 && errno == ENOENT) {
    nobody = true;
    return fail(fmt::format("connect {}: {}", socket.string(), std::strerror(ENOENT)));
  }
  HALVO_TRY(check_socket_dir(socket.parent_path()));
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(errno_text("socket"));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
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
Result<json::Value> reply_of(std::string_view text) {
  auto frame = json::parse(text);
  if (!frame) return fail(frame.error().context("malformed answer from the running instance: malformed frame: "));
  if (!frame->is_object())
    return fail("malformed answer from the running instance: malformed frame: " +
                json::invalid_type(found_kind(*frame), "a map"));
  return frame;
}

// The start of an invoke frame, up to its argument's key.
std::string invoke_head(std::string_view command, std::string_view key) {
  return R"({"op":"invoke","command":)" + json::quote(command) + ",\"" + std::string(key) + "\":";
}

// Room for the start of a reply: a short one arrives whole in it, and the
// head of a long answer tells the size of the room for the rest.
constexpr std::size_t kFirstRead = 64 * 1024;

constexpr std::string_view kClosed = "the running instance closed the connection";

}  // namespace

Result<Client> Client::connect(const fs::path& socket) { return connect(socket, ::geteuid()); }

Result<Client> Client::connect(const fs::path& socket, uid_t server_uid) {
  bool nobody = false;
  HALVO_ASSIGN_OR_RETURN(auto fd, open_checked(socket, server_uid, nobody));
  return Client(fd, socket, server_uid);
}

Result<std::optional<Client>> Client::find(const fs::path& socket) {
  bool nobody = false;
  auto fd = open_checked(socket, ::geteuid(), nobody);
  if (!fd) {
    if (nobody) return std::optional<Client>();
    return fail(fd.error());
  }
  return std::optional<Client>(Client(*fd, socket, ::geteuid()));
}

Client::Client(Client&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      socket_(std::move(other.socket_)),
      server_uid_(other.server_uid_),
      used_(other.used_),
      reader_(std::move(other.reader_)),
      first_(std::move(other.first_)) {}

Client& Client::operator=(Client&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    socket_ = std::move(other.socket_);
    server_uid_ = other.server_uid_;
    used_ = other.used_;
    reader_ = std::move(other.reader_);
    first_ = std::move(other.first_);
  }
  return *this;
}

Client::~Client() {
  if (fd_ >= 0) ::close(fd_);
}

// Between calls the instance sends nothing on a connection, except, when it
// ends one, a line that says why, and the end. Anything that has arrived
// since the last reply was taken (none of it held in the reader) means the
// connection is over: nothing of the next request has gone out yet, so it
// goes out on a new connection instead.
Status Client::begin_request() {
  if (used_ && reader_.pending() == 0) {
    pollfd p{fd_, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) > 0 && p.revents != 0) {
      bool nobody = false;
      HALVO_ASSIGN_OR_RETURN(auto fd, open_checked(socket_, server_uid_, nobody));
      ::close(std::exchange(fd_, fd));
      reader_ = FrameReader(kNoFrameLimit);
    }
  }
  used_ = true;
  return {};
}

Status Client::send(const json::Value& frame) {
  if (auto s = begin_request(); !s) return s;
  if (!write_frame(fd_, frame)) return fail(errno_text("send"));
  return {};
}

Result<json::Value> Client::receive() {
  Incoming in = read_frame(fd_, reader_, std::chrono::milliseconds(-1));
  if (in.kind == Incoming::too_long) return fail("answer of the running instance: " + in.text);
  if (in.kind != Incoming::frame) return fail(std::string(kClosed));
  return reply_of(in.text);
}

Result<json::Value> Client::checked_reply(const Status& sent, Result<json::Value> reply) {
  // A server that refuses the connection answers before it reads: its reason
  // beats the failed send.
  if (!sent && (!reply || bool_field(*reply, "ok").value_or(false))) return fail(sent.error());
  if (!reply) return reply;
  if (!bool_field(*reply, "ok").value_or(false)) return fail(string_field(*reply, "error").value_or("request refused"));
  return reply;
}

Result<json::Value> Client::round_trip(const json::Value& request) {
  auto sent = send(request);
  return checked_reply(sent, receive());
}

Result<std::string> Client::invoke(std::string_view command, const Payload& payload) {
  std::string answer;
  HALVO_TRY(invoke_to(command, payload, [&](std::string_view text) { answer.assign(text); }));
  return answer;
}

Status Client::invoke_to(std::string_view command, const Payload& payload,
                         const std::function<void(std::string_view)>& take) {
  if (auto s = begin_request(); !s) return s;
  // The argument is written between the frame's head and tail, not copied
  // into a frame first. Bytes go as hex digits, twice their length.
  Status sent;
  const bool written = payload.is_bytes()
                           ? write_parts(fd_, {invoke_head(command, "bytes_hex"), "\"", to_hex(payload.raw()), "\"}\n"})
                           : write_parts(fd_, {invoke_head(command, "payload"), json::write(payload.value()), "}\n"});
  if (!written) sent = fail(errno_text("send"));
  return take_answer(sent, take);
}

Status Client::invoke_text_to(std::string_view command, std::string json_argument,
                              const std::function<void(std::string_view)>& take) {
  if (auto s = begin_request(); !s) return s;
  // Line breaks in JSON text lie between its tokens (a string holds none
  // unescaped): as blanks, the text means the same on one line.
  std::replace_if(json_argument.begin(), json_argument.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  Status sent;
  if (!write_parts(fd_, {invoke_head(command, "payload"), json_argument, "}\n"})) sent = fail(errno_text("send"));
  return take_answer(sent, take);
}

// An answer in its own frame's form is received into room of its size, known
// from the head, and handed over as it is; any other reply is read through
// the JSON layer, as every frame is.
Status Client::take_answer(const Status& sent, const std::function<void(std::string_view)>& take) {
  auto take_value = [&](Result<json::Value> r) -> Status {
    HALVO_ASSIGN_OR_RETURN(auto reply, checked_reply(sent, std::move(r)));
    auto value = reply.find("value");
    if (value == reply.end()) return fail("malformed answer from the running instance");
    take(json::write(*value));
    return {};
  };
  // The reply cut out by the reader (bytes held from before belong to it): an
  // answer in its own frame's form is still taken as it is.
  auto take_read = [&]() -> Status {
    Incoming in = read_frame(fd_, reader_, std::chrono::milliseconds(-1));
    if (in.kind == Incoming::too_long) return take_value(fail("answer of the running instance: " + in.text));
    if (in.kind != Incoming::frame) return take_value(fail(std::string(kClosed)));
    const auto head = read_answer_head(in.text);
    if (head.kind == AnswerHead::answer && in.text.size() == head.length + head.size + 1 && in.text.back() == '}') {
      HALVO_TRY(sent);
      take(std::string_view(in.text).substr(head.length, head.size));
      return {};
    }
    return take_value(reply_of(in.text));
  };
  if (reader_.pending() > 0) return take_read();
  if (!first_) first_ = std::make_unique_for_overwrite<char[]>(kFirstRead);
  char* const first = first_.get();
  std::size_t got = 0;
  AnswerHead head{AnswerHead::incomplete};
  do {
    ssize_t n = ::recv(fd_, first + got, kFirstRead - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (got == 0) return take_value(fail(std::string(kClosed)));
      break;
    }
    got += static_cast<std::size_t>(n);
    head = read_answer_head(std::string_view(first, got));
  } while (head.kind == AnswerHead::incomplete);
  if (head.kind != AnswerHead::answer) {
    reader_.feed(std::string_view(first, got));
    return take_read();
  }
  // Past the head: the answer, then the tail.
  const std::size_t frame = head.size + kAnswerTail.size();
  const std::size_t arrived = got - head.length;
  auto taken = [&](char* answer) -> Status {
    if (std::string_view(answer + head.size, kAnswerTail.size()) != kAnswerTail) {
      ::shutdown(fd_, SHUT_RDWR);  // out of step with the stream: no later reply can be read
      return fail("malformed answer from the running instance: its answer does not end where its head says");
    }
    HALVO_TRY(sent);
    take(std::string_view(answer, head.size));
    return {};
  };
  if (arrived >= frame) {
    // Short: it came whole with the first read; what follows it is kept for later frames.
    reader_.feed(std::string_view(first + head.length + frame, arrived - frame));
    return taken(first + head.length);
  }
  FrameBuffer room;
  if (!room.take(frame)) {
    ::shutdown(fd_, SHUT_RDWR);
    return fail(fmt::format("no memory for the answer of the running instance ({} bytes)", head.size));
  }
  std::memcpy(room.data(), first + head.length, arrived);
  // Exactly the rest of this frame: what follows stays in the socket for the next one.
  for (std::size_t have = arrived; have < frame;) {
    ssize_t n = ::recv(fd_, room.data() + have, frame - have, MSG_WAITALL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      return fail(fmt::format("{} after {} of the answer's {} bytes", kClosed, std::min(have, head.size), head.size));
    have += static_cast<std::size_t>(n);
  }
  return taken(room.data());
}

Status Client::second_start(const std::vector<std::string>& args, const std::string& cwd) {
  HALVO_TRY(round_trip({{"op", "second_start"}, {"args", args}, {"cwd", cwd}}));
  return {};
}

Result<json::Value> Client::window(std::string_view label) {
  HALVO_ASSIGN_OR_RETURN(auto reply, round_trip({{"op", "window"}, {"label", std::string(label)}}));
  auto w = reply.find("window");
  if (w == reply.end() || !w->is_object()) return fail("malformed answer from the running instance");
  return *w;
}

Status Client::request_exit(int code) {
  if (code < 0 || code > 255) return fail(fmt::format("exit code must be between 0 and 255, not {}", code));
  HALVO_TRY(round_trip({{"op", "exit"}, {"code", code}}));
  return {};
}

Status Client::follow_events(const std::function<bool(const Event&)>& on_event,
                             const std::function<void()>& on_following) {
  HALVO_TRY(round_trip({{"op", "events"}}));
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
