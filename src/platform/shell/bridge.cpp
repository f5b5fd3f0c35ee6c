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

#include <fmt/format.h>

#include "platform/paths/paths.h"
#include "platform/shell/bridge_io.h"
#include "platform/shell/socket_dir.h"
#include "platform/shell/worker_pool.h"

namespace halvo::shell::bridge {
namespace {

using namespace detail;

nlohmann::json failure(std::string text) { return {{"ok", false}, {"error", std::move(text)}}; }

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

struct Server::Impl {
  fs::path socket;
  Dispatcher* dispatcher = nullptr;
  ServerHooks hooks;
  uid_t allowed_uid = 0;
  ServerLimits limits;
  int listen_fd = -1;
  std::unique_ptr<WorkerPool> pool;  // one thread per connection served at once, started as they come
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
    auto posted = pool->post([this, fd] {
      serve_guarded(fd);
      finish(fd);
    });
    if (!posted) {
      // No thread for it (a thread limit): this connection is refused, the others go on.
      {
        std::lock_guard guard(mutex);
        open.erase(fd);
      }
      refuse(fd, fmt::format("connection refused: the running instance {}", posted.error()));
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
  impl->pool = std::make_unique<WorkerPool>(std::max<std::size_t>(1, limits.max_connections));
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

}  // namespace halvo::shell::bridge
