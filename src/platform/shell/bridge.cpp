#include "platform/shell/bridge.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <future>
#include <set>
#include <thread>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <fmt/format.h>

#include "platform/paths/paths.h"
#include "platform/shell/socket_dir.h"

namespace halvo::shell::bridge {
namespace {

using Clock = std::chrono::steady_clock;

std::string errno_text(std::string_view what) { return fmt::format("{}: {}", what, std::strerror(errno)); }

Result<sockaddr_un> address_of(const fs::path& socket) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string& s = socket.native();
  if (s.size() >= sizeof(addr.sun_path)) return fail("socket path too long: " + s);
  std::memcpy(addr.sun_path, s.data(), s.size());
  return addr;
}

bool write_all(int fd, std::string_view data, int flags = 0) {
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

std::string frame_text(const nlohmann::json& frame) {
  std::string text = json::write(frame);
  text += '\n';
  return text;
}

bool write_frame(int fd, const nlohmann::json& frame, int flags = 0) { return write_all(fd, frame_text(frame), flags); }

nlohmann::json failure(std::string text) { return {{"ok", false}, {"error", std::move(text)}}; }

std::optional<uid_t> peer_uid(int fd) {
  ucred peer{};
  socklen_t len = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0) return std::nullopt;
  return peer.uid;
}

// How waiting for a frame ended.
struct Incoming {
  enum Kind { frame, closed, idle, too_long } kind = closed;
  std::string text;  // the frame, or the error text of a frame too long
};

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

// The events waiting for one follower. The emitting thread only appends
// (never waits on the socket); the follower's connection writes them out.
class FollowerQueue {
 public:
  // Takes `wake_fd` (an eventfd), signalled on every change; it lives as long
  // as the queue, which an emitter may still hold after unsubscribing.
  FollowerQueue(std::size_t limit, int wake_fd) : limit_(limit), wake_fd_(wake_fd) {}
  ~FollowerQueue() { ::close(wake_fd_); }
  FollowerQueue(const FollowerQueue&) = delete;
  FollowerQueue& operator=(const FollowerQueue&) = delete;

  void push(std::string frame) {
    {
      std::lock_guard lock(mutex_);
      if (dropped_) return;
      if (pending_.size() + frame.size() > limit_) {
        dropped_ = true;
        pending_.clear();
        pending_.shrink_to_fit();
      } else {
        pending_ += frame;
      }
    }
    wake();
  }
  bool dropped() {
    std::lock_guard lock(mutex_);
    return dropped_;
  }
  // What waits, handed over; none once the follower was dropped.
  std::optional<std::string> take() {
    std::lock_guard lock(mutex_);
    if (dropped_) return std::nullopt;
    return std::exchange(pending_, {});
  }

 private:
  void wake() {
    std::uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
  }
  std::size_t limit_;
  int wake_fd_;
  std::mutex mutex_;
  std::string pending_;
  bool dropped_ = false;
};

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
  ServerLimits limits;
  int listen_fd = -1;
  std::unique_ptr<asio::thread_pool> pool;  // one thread per connection served at once
  std::thread acceptor;
  std::mutex mutex;
  std::set<int> open;  // connections being served
  std::atomic<bool> stopping{false};

  void accept_loop();
  void refuse(int fd, const std::string& text);
  void serve_guarded(int fd);
  void serve(int fd);
  void finish(int fd);
  void follow(int fd);
  nlohmann::json handle(const Request& request);
  nlohmann::json invoke(const Request& request);
};

void Server::Impl::refuse(int fd, const std::string& text) {
  write_frame(fd, failure(text), MSG_DONTWAIT);
  ::close(fd);
}

void Server::Impl::accept_loop() {
  for (;;) {
    int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (stopping || errno == EBADF || errno == EINVAL || errno == ENOTSOCK) return;
      // Out of descriptors or memory for now: wait, and go on serving.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    std::unique_lock lock(mutex);
    if (stopping) {
      ::close(fd);
      return;
    }
    if (open.size() >= limits.max_connections) {
      lock.unlock();
      refuse(fd, fmt::format("too many connections to the running instance (at most {})", limits.max_connections));
      continue;
    }
    open.insert(fd);
    lock.unlock();
    try {
      asio::post(*pool, [this, fd] {
        serve_guarded(fd);
        finish(fd);
      });
    } catch (const std::exception&) {
      finish(fd);
    }
  }
}

void Server::Impl::finish(int fd) {
  std::lock_guard lock(mutex);
  // Closed under the lock, so stop() never shuts down a number used again.
  ::close(fd);
  open.erase(fd);
}

void Server::Impl::serve_guarded(int fd) {
  try {
    serve(fd);
  } catch (const std::exception& e) {
    write_frame(fd, failure(fmt::format("internal error of the running instance: {}", e.what())), MSG_DONTWAIT);
  } catch (...) {
    write_frame(fd, failure("internal error of the running instance"), MSG_DONTWAIT);
  }
  ::shutdown(fd, SHUT_RDWR);
}

void Server::Impl::serve(int fd) {
  auto uid = peer_uid(fd);
  if (!uid || *uid != allowed_uid) {
    write_frame(fd, failure(fmt::format("connection refused: peer uid {} is not the owner of this instance",
                                        uid ? static_cast<long>(*uid) : -1L)), MSG_DONTWAIT);
    return;
  }
  // A peer that takes no answer for this long loses the connection.
  const auto idle = limits.idle_timeout;
  timeval tv{static_cast<time_t>(idle.count() / 1000), static_cast<suseconds_t>((idle.count() % 1000) * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);

  FrameReader reader(limits.max_frame);
  for (;;) {
    Incoming in = read_frame(fd, reader, idle);
    if (in.kind == Incoming::closed) return;
    if (in.kind == Incoming::idle) {
      write_frame(fd, failure(fmt::format("connection closed: no request for {} ms", idle.count())), MSG_DONTWAIT);
      return;
    }
    if (in.kind == Incoming::too_long) {
      write_frame(fd, failure(std::move(in.text)));
      return;
    }
    if (hooks.before_request) hooks.before_request();
    auto request = read_request_text(in.text);
    if (request && request->op == Request::Op::events) {
      follow(fd);
      return;
    }
    nlohmann::json reply = request ? handle(*request) : failure(std::move(request.error()));
    if (!write_frame(fd, reply)) return;
    if (request && request->op == Request::Op::exit && reply.value("ok", false) && hooks.on_exit)
      hooks.on_exit(request->code);
  }
}

void Server::Impl::follow(int fd) {
  int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) {
    write_frame(fd, failure(errno_text("cannot follow events")));
    return;
  }
  auto queue = std::make_shared<FollowerQueue>(limits.follower_queue_bytes, wake);
  // Subscribed before the follower hears "ok": it misses no event emitted after that.
  auto token = subscribe([queue](const Event& e) { queue->push(frame_text({{"event", e.name}, {"payload", e.payload}})); });
  std::string out = frame_text({{"ok", true}});
  std::size_t sent = 0;
  for (;;) {
    if (queue->dropped()) break;  // it fell too far behind
    if (sent == out.size()) {
      auto more = queue->take();
      if (!more) break;  // dropped: it fell too far behind
      out = std::move(*more);
      sent = 0;
    }
    if (sent < out.size()) {
      ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
    }
    pollfd p[2] = {{fd, static_cast<short>(POLLIN | (sent < out.size() ? POLLOUT : 0)), 0}, {wake, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      // A follower sends nothing more; what it sends is read and dropped, and its end ends the follow.
      char chunk[4096];
      ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) break;
    }
    if (p[1].revents & POLLIN) {
      std::uint64_t count = 0;
      (void)!::read(wake, &count, sizeof count);
    }
  }
  unsubscribe(token);
}

nlohmann::json Server::Impl::invoke(const Request& request) {
  Payload payload;
  if (request.bytes)
    payload = Payload::bytes(*request.bytes);
  else if (request.payload)
    payload = Payload::json(*request.payload);
  struct Answer {
    std::promise<Result<std::string>> promise;
    std::atomic<bool> given{false};
    void give(Result<std::string> r) {
      if (!given.exchange(true)) promise.set_value(std::move(r));
    }
  };
  auto answer = std::make_shared<Answer>();
  auto answered = answer->promise.get_future();
  std::function<void()> dispatch = [d = dispatcher, command = request.command, payload = std::move(payload),
                                    answer]() mutable {
    try {
      bool handled = d->dispatch(command, std::move(payload), [answer](Result<std::string> r) { answer->give(std::move(r)); });
      if (!handled) answer->give(fail(not_found_text(command)));
    } catch (const std::exception& e) {
      answer->give(fail(fmt::format("command {} failed: {}", command, e.what())));
    } catch (...) {
      answer->give(fail(fmt::format("command {} failed", command)));
    }
  };
  if (hooks.deliver)
    hooks.deliver(std::move(dispatch));
  else
    dispatch();
  auto result = answered.get();
  if (!result) return failure(std::move(result.error()));
  return {{"ok", true}, {"value", std::move(*result)}};
}

nlohmann::json Server::Impl::handle(const Request& request) {
  switch (request.op) {
    case Request::Op::invoke:
      return invoke(request);
    case Request::Op::second_start:
      if (hooks.on_second_start) hooks.on_second_start(request.args, request.cwd);
      return {{"ok", true}};
    case Request::Op::window: {
      Window* w = dispatcher->app().window(request.label);
      if (!w) return failure("no window " + request.label);
      return {{"ok", true},
              {"window",
               {{"label", w->label()},
                {"title", w->title()},
                {"width", w->width()},
                {"height", w->height()},
                {"actions", w->actions()}}}};
    }
    case Request::Op::exit:
      if (!hooks.on_exit) return failure("exit is not available");
      return {{"ok", true}};
    case Request::Op::events:
      break;  // served by follow()
  }
  return failure("unknown request");
}

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Server::~Server() { stop(); }

const fs::path& Server::socket_path() const { return impl_->socket; }

Result<std::unique_ptr<Server>> Server::start(fs::path socket, Dispatcher& dispatcher, ServerHooks hooks) {
  return start(std::move(socket), dispatcher, std::move(hooks), ::geteuid());
}

Result<std::unique_ptr<Server>> Server::start(fs::path socket, Dispatcher& dispatcher, ServerHooks hooks,
                                              uid_t allowed_uid, ServerLimits limits) {
  if (auto dir = prepare_socket_dir(socket.parent_path()); !dir) return fail(dir.error());
  auto addr = address_of(socket);
  if (!addr) return fail(addr.error());
  if (Client::connect(socket)) return fail("another instance is listening on " + socket.string());
  std::error_code ec;
  fs::remove(socket, ec);  // a stale socket of an instance that ended
  auto impl = std::make_unique<Impl>();
  try {
    impl->pool = std::make_unique<asio::thread_pool>(std::max<std::size_t>(1, limits.max_connections));
  } catch (const std::exception& e) {
    return fail(fmt::format("cannot start the bridge's threads: {}", e.what()));
  }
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
  impl->socket = std::move(socket);
  impl->dispatcher = &dispatcher;
  impl->hooks = std::move(hooks);
  impl->allowed_uid = allowed_uid;
  impl->limits = limits;
  impl->limits.max_connections = std::max<std::size_t>(1, limits.max_connections);
  impl->listen_fd = fd;
  Impl* raw = impl.get();
  try {
    impl->acceptor = std::thread([raw] { raw->accept_loop(); });
  } catch (const std::exception& e) {
    ::close(fd);
    impl->listen_fd = -1;
    return fail(fmt::format("cannot start the bridge's threads: {}", e.what()));
  }
  return std::unique_ptr<Server>(new Server(std::move(impl)));
}

void Server::stop() {
  if (!impl_ || impl_->stopping.exchange(true)) return;
  if (impl_->listen_fd >= 0) ::shutdown(impl_->listen_fd, SHUT_RDWR);
  if (impl_->acceptor.joinable()) impl_->acceptor.join();
  if (impl_->listen_fd >= 0) ::close(impl_->listen_fd);
  {
    std::lock_guard lock(impl_->mutex);
    for (int fd : impl_->open) ::shutdown(fd, SHUT_RDWR);
  }
  if (impl_->pool) impl_->pool->join();
  std::error_code ec;
  fs::remove(impl_->socket, ec);
}

namespace {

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
  auto frame = parse_frame(in.text);
  if (!frame) return fail("malformed answer from the running instance: " + frame.error());
  return frame;
}

Result<nlohmann::json> Client::round_trip(const nlohmann::json& request) {
  auto sent = send(request);
  // A server that refuses the connection answers before it reads: its reason
  // beats the failed send.
  auto reply = receive();
  if (!sent && (!reply || bool_field(*reply, "ok").value_or(false))) return fail(sent.error());
  if (!reply) return reply;
  if (!bool_field(*reply, "ok").value_or(false)) return fail(string_field(*reply, "error").value_or("request refused"));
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
  auto value = string_field(*reply, "value");
  if (!value) return fail("malformed answer from the running instance");
  return std::move(*value);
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
