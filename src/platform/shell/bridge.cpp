#include "platform/shell/bridge.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <list>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "platform/paths/paths.h"

namespace halvo::shell::bridge {
namespace {

constexpr std::size_t kMaxFrame = 64u << 20;

std::string errno_text(std::string_view what) { return fmt::format("{}: {}", what, std::strerror(errno)); }

Result<sockaddr_un> address_of(const fs::path& socket) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string& s = socket.native();
  if (s.size() >= sizeof(addr.sun_path)) return fail("socket path too long: " + s);
  std::memcpy(addr.sun_path, s.data(), s.size());
  return addr;
}

// With a time limit, a peer that stops reading fails the write instead of
// holding the writer (an event follower must not stall the emitters).
bool write_all(int fd, std::string_view data, int timeout_ms = -1) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | (timeout_ms >= 0 ? MSG_DONTWAIT : 0));
    if (n < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && timeout_ms >= 0) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, timeout_ms) == 1) continue;
      }
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

constexpr int kEventWriteLimitMs = 2000;

bool write_frame(int fd, const nlohmann::json& frame, int timeout_ms = -1) {
  std::string text = frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  text += '\n';
  return write_all(fd, text, timeout_ms);
}

// One line without its '\n'; none at the end of the stream or on an error.
std::optional<std::string> read_line(int fd, std::string& buffer) {
  for (;;) {
    if (auto nl = buffer.find('\n'); nl != std::string::npos) {
      std::string line = buffer.substr(0, nl);
      buffer.erase(0, nl + 1);
      return line;
    }
    if (buffer.size() > kMaxFrame) return std::nullopt;
    char chunk[65536];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

std::string to_hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::optional<std::string> from_hex(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  auto val = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = val(hex[i]), lo = val(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

nlohmann::json failure(std::string text) { return {{"ok", false}, {"error", std::move(text)}}; }

}  // namespace

Result<fs::path> default_socket_path() {
  auto dir = paths::runtime_dir();
  if (!dir) return fail(dir.error());
  return *dir / "halvo.sock";
}

struct Server::Impl {
  fs::path socket;
  Dispatcher* dispatcher = nullptr;
  ServerHooks hooks;
  uid_t allowed_uid = 0;
  int listen_fd = -1;
  std::thread acceptor;
  std::mutex mutex;
  struct Connection {
    int fd;
    std::thread thread;
    std::atomic<bool> done{false};
  };
  std::list<Connection> connections;
  std::atomic<bool> stopping{false};

  void accept_loop();
  void serve(Connection& c);
  void handle_events(int fd, std::string& buffer);
  nlohmann::json handle(const nlohmann::json& request);
  void reap();
};

void Server::Impl::reap() {
  for (auto it = connections.begin(); it != connections.end();) {
    if (it->done) {
      it->thread.join();
      ::close(it->fd);
      it = connections.erase(it);
    } else {
      ++it;
    }
  }
}

void Server::Impl::accept_loop() {
  for (;;) {
    int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (stopping) return;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      return;
    }
    std::lock_guard lock(mutex);
    reap();
    if (stopping) {
      ::close(fd);
      return;
    }
    auto& c = connections.emplace_back();
    c.fd = fd;
    c.thread = std::thread([this, &c] {
      serve(c);
      ::shutdown(c.fd, SHUT_RDWR);
      c.done = true;
    });
  }
}

void Server::Impl::serve(Connection& c) {
  ucred peer{};
  socklen_t len = sizeof peer;
  if (::getsockopt(c.fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != allowed_uid) {
    write_frame(c.fd, failure(fmt::format("connection refused: peer uid {} is not the owner of this instance",
                                          static_cast<long>(peer.uid))));
    return;
  }
  std::string buffer;
  while (auto line = read_line(c.fd, buffer)) {
    if (hooks.before_request) hooks.before_request();
    auto request = nlohmann::json::parse(*line, nullptr, false);
    if (request.is_object() && request.value("op", "") == "events") {
      handle_events(c.fd, buffer);
      return;
    }
    nlohmann::json reply = request.is_discarded() || !request.is_object() ? failure("malformed request")
                                                                           : handle(request);
    if (!write_frame(c.fd, reply)) return;
    if (request.is_object() && request.value("op", "") == "exit" && reply.value("ok", false) && hooks.on_exit) {
      auto code = request.value("code", 0);
      hooks.on_exit(code);
    }
  }
}

void Server::Impl::handle_events(int fd, std::string& buffer) {
  auto write_mutex = std::make_shared<std::mutex>();
  auto alive = std::make_shared<std::atomic<bool>>(true);
  std::uint64_t token = 0;
  {
    // Subscribed before the follower hears "ok": it misses no event emitted after that.
    std::lock_guard lock(*write_mutex);
    token = subscribe([fd, write_mutex, alive](const Event& e) {
      if (!*alive) return;
      std::lock_guard lock(*write_mutex);
      if (!*alive) return;
      if (!write_frame(fd, {{"event", e.name}, {"payload", e.payload}}, kEventWriteLimitMs)) {
        *alive = false;
        ::shutdown(fd, SHUT_RDWR);
      }
    });
    if (!write_frame(fd, {{"ok", true}})) *alive = false;
  }
  if (!*alive) {
    unsubscribe(token);
    return;
  }
  // Nothing more is read; the follower ends by closing its side.
  while (read_line(fd, buffer)) {
  }
  unsubscribe(token);
  std::lock_guard lock(*write_mutex);
  *alive = false;
}

nlohmann::json Server::Impl::handle(const nlohmann::json& request) {
  const std::string op = request.value("op", "");
  if (op == "invoke") {
    auto name = request.find("command");
    if (name == request.end() || !name->is_string()) return failure("malformed request: no command name");
    Payload payload;
    if (auto hex = request.find("bytes_hex"); hex != request.end()) {
      auto bytes = hex->is_string() ? from_hex(hex->get<std::string>()) : std::nullopt;
      if (!bytes) return failure("malformed request: bytes_hex");
      payload = Payload::bytes(std::move(*bytes));
    } else if (auto p = request.find("payload"); p != request.end()) {
      payload = Payload::json(*p);
    }
    auto promise = std::make_shared<std::promise<Result<std::string>>>();
    auto answered = promise->get_future();
    std::function<void()> dispatch = [d = dispatcher, command = name->get<std::string>(),
                                      payload = std::move(payload), promise]() mutable {
      bool handled =
          d->dispatch(command, std::move(payload), [promise](Result<std::string> r) { promise->set_value(std::move(r)); });
      if (!handled) promise->set_value(fail(not_found_text(command)));
    };
    if (hooks.deliver)
      hooks.deliver(std::move(dispatch));
    else
      dispatch();
    auto answer = answered.get();
    if (!answer) return failure(std::move(answer.error()));
    return {{"ok", true}, {"value", std::move(*answer)}};
  }
  if (op == "second_start") {
    std::vector<std::string> args;
    if (auto a = request.find("args"); a != request.end() && a->is_array())
      for (const auto& v : *a)
        if (v.is_string()) args.push_back(v.get<std::string>());
    std::string cwd = request.value("cwd", "");
    if (hooks.on_second_start) hooks.on_second_start(std::move(args), std::move(cwd));
    return {{"ok", true}};
  }
  if (op == "window") {
    Window* w = dispatcher->app().window(request.value("label", "main"));
    if (!w) return failure("no window " + request.value("label", "main"));
    return {{"ok", true},
            {"window",
             {{"label", w->label()},
              {"title", w->title()},
              {"width", w->width()},
              {"height", w->height()},
              {"actions", w->actions()}}}};
  }
  if (op == "exit") {
    auto code = request.find("code");
    if (code != request.end() && !code->is_number_integer()) return failure("malformed request: exit code");
    if (!hooks.on_exit) return failure("exit is not available");
    return {{"ok", true}};
  }
  return failure("unknown request: " + op);
}

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Server::~Server() { stop(); }

const fs::path& Server::socket_path() const { return impl_->socket; }

Result<std::unique_ptr<Server>> Server::start(fs::path socket, Dispatcher& dispatcher, ServerHooks hooks) {
  return start(std::move(socket), dispatcher, std::move(hooks), ::geteuid());
}

Result<std::unique_ptr<Server>> Server::start(fs::path socket, Dispatcher& dispatcher, ServerHooks hooks,
                                              uid_t allowed_uid) {
  if (auto dir = paths::ensure_private_dir(socket.parent_path()); !dir) return fail(dir.error());
  auto addr = address_of(socket);
  if (!addr) return fail(addr.error());
  if (Client::connect(socket)) return fail("another instance is listening on " + socket.string());
  std::error_code ec;
  fs::remove(socket, ec);  // a stale socket of an instance that ended
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(errno_text("socket"));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
    auto text = errno_text("bind " + socket.string());
    ::close(fd);
    return fail(text);
  }
  ::chmod(socket.c_str(), 0600);
  if (::listen(fd, 64) != 0) {
    auto text = errno_text("listen");
    ::close(fd);
    return fail(text);
  }
  auto impl = std::make_unique<Impl>();
  impl->socket = std::move(socket);
  impl->dispatcher = &dispatcher;
  impl->hooks = std::move(hooks);
  impl->allowed_uid = allowed_uid;
  impl->listen_fd = fd;
  Impl* raw = impl.get();
  impl->acceptor = std::thread([raw] { raw->accept_loop(); });
  return std::unique_ptr<Server>(new Server(std::move(impl)));
}

void Server::stop() {
  if (!impl_ || impl_->stopping.exchange(true)) return;
  ::shutdown(impl_->listen_fd, SHUT_RDWR);
  if (impl_->acceptor.joinable()) impl_->acceptor.join();
  ::close(impl_->listen_fd);
  std::list<Impl::Connection> connections;
  {
    std::lock_guard lock(impl_->mutex);
    for (auto& c : impl_->connections) ::shutdown(c.fd, SHUT_RDWR);
    connections.splice(connections.end(), impl_->connections);
  }
  for (auto& c : connections) {
    c.thread.join();
    ::close(c.fd);
  }
  std::error_code ec;
  fs::remove(impl_->socket, ec);
}

Result<Client> Client::connect(const fs::path& socket) {
  auto addr = address_of(socket);
  if (!addr) return fail(addr.error());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(errno_text("socket"));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
    auto text = errno_text("connect " + socket.string());
    ::close(fd);
    return fail(text);
  }
  return Client(fd);
}

Client::Client(Client&& other) noexcept : fd_(std::exchange(other.fd_, -1)), buffer_(std::move(other.buffer_)) {}

Client& Client::operator=(Client&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    buffer_ = std::move(other.buffer_);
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
  auto line = read_line(fd_, buffer_);
  if (!line) return fail("the running instance closed the connection");
  auto frame = nlohmann::json::parse(*line, nullptr, false);
  if (!frame.is_object()) return fail("malformed answer from the running instance");
  return frame;
}

Result<nlohmann::json> Client::round_trip(const nlohmann::json& request) {
  if (auto s = send(request); !s) return fail(s.error());
  auto reply = receive();
  if (!reply) return reply;
  if (!reply->value("ok", false)) return fail(reply->value("error", "request refused"));
  return reply;
}

Result<std::string> Client::invoke(std::string_view command, const Payload& payload) {
  nlohmann::json request{{"op", "invoke"}, {"command", std::string(command)}};
  if (payload.is_bytes())
    request["bytes_hex"] = to_hex(payload.raw());
  else
    request["payload"] = payload.value();
  auto reply = round_trip(request);
  if (!reply) return fail(reply.error());
  auto v = reply->find("value");
  if (v == reply->end() || !v->is_string()) return fail("malformed answer from the running instance");
  return v->get<std::string>();
}

Status Client::second_start(const std::vector<std::string>& args, const std::string& cwd) {
  auto reply = round_trip({{"op", "second_start"}, {"args", args}, {"cwd", cwd}});
  if (!reply) return fail(reply.error());
  return {};
}

Result<nlohmann::json> Client::window(std::string_view label) {
  auto reply = round_trip({{"op", "window"}, {"label", std::string(label)}});
  if (!reply) return fail(reply.error());
  return (*reply)["window"];
}

Status Client::request_exit(int code) {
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
    Event e{frame->value("event", ""), frame->value("payload", "null")};
    if (!on_event(e)) return {};
  }
}

}  // namespace halvo::shell::bridge
