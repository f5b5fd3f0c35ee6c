#include "platform/shell/bridge.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>
#include <future>
#include <set>
#include <thread>
#include <unordered_map>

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

// How long a refused connection is kept for its peer to read the answer.
// What the peer still sends meanwhile is read and dropped, so a peer that
// sends its request before it reads is not cut off with a broken pipe.
constexpr std::chrono::milliseconds kLinger{1000};
// How long accepting pauses when the system has no memory for a connection.
constexpr std::chrono::milliseconds kAcceptPause{50};

// A quarter of the descriptors this process may open, the rest left to the
// commands.
std::size_t default_max_waiting() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return 1024;
  return std::max<std::size_t>(16, static_cast<std::size_t>(lim.rlim_cur / 4));
}

}  // namespace

namespace detail {

// A connection and the bytes it sent that were not yet served. It is held
// by the watcher while it waits for a whole request (or, refused, for its
// peer to read the answer and go), and by one worker while its requests are
// served.
struct BridgeConnection {
  explicit BridgeConnection(int f, std::size_t max_frame) : fd(f), reader(max_frame) {}
  int fd;
  FrameReader reader;
  enum class State { waiting, closing } state = State::waiting;
  Clock::time_point until;  // the end of the current wait
  // Its place in the watcher's order of waits, while it waits there.
  std::list<int>* order = nullptr;
  std::list<int>::iterator place;
  std::size_t counted = 0;  // bytes of an unfinished request, counted against the watcher's budget
};

// What a worker leaves of a connection once it has served what it held.
enum class AfterServing {
  wait,    // for the next request, in the watcher
  linger,  // an error answer was written: the peer reads it, then the connection ends
  close,
};

}  // namespace detail

struct Server::Impl {
  fs::path socket;
  Dispatcher* dispatcher = nullptr;
  ServerHooks hooks;
  uid_t allowed_uid = 0;
  ServerLimits limits;
  int listen_fd = -1;
  int epoll_fd = -1;
  int wake_fd = -1;   // an eventfd: a connection was handed back, or the server stops
  int spare_fd = -1;  // held for the moment every descriptor is taken
  std::unique_ptr<WorkerPool> pool;  // one thread per request in work, started as they come
  std::thread watcher;
  std::mutex mutex;
  std::set<int> open;  // connections in work, each on a worker
  std::vector<std::pair<std::shared_ptr<BridgeConnection>, AfterServing>> returned;  // for the watcher
  std::atomic<bool> stopping{false};

  // The watcher's own: connections not in work, and the order of their waits
  // (each kind of wait has one length, so the oldest wait ends first).
  std::unordered_map<int, std::shared_ptr<BridgeConnection>> held;
  std::list<int> waiting_order, closing_order;
  std::size_t waiting_bytes = 0;  // of unfinished requests, all waiting connections together
  std::optional<Clock::time_point> accept_paused_until;

  ~Impl();
  void watch();
  void accept_all();
  void admit(int fd);
  void hold(const std::shared_ptr<BridgeConnection>& c);
  void wait_for_request(std::shared_ptr<BridgeConnection> c);
  void linger(std::shared_ptr<BridgeConnection> c);
  void refuse(std::shared_ptr<BridgeConnection> c, const std::string& text);
  void place(BridgeConnection& c, std::list<int>* order);
  void drop(int fd);
  void read_ready(std::shared_ptr<BridgeConnection> c);
  void start_work(std::shared_ptr<BridgeConnection> c);
  bool evict_oldest(const std::string& why, int spared = -1);
  void end_expired_waits(Clock::time_point now);
  int next_wait_ms(Clock::time_point now);
  void take_returned();

  void work(const std::shared_ptr<BridgeConnection>& c);
  AfterServing serve_guarded(BridgeConnection& c);
  AfterServing serve(BridgeConnection& c);
  std::optional<AfterServing> take_what_follows(BridgeConnection& c);
  void give_back(const std::shared_ptr<BridgeConnection>& c, AfterServing after);
  void follow(int fd);
  nlohmann::json handle(const Request& request);
  nlohmann::json invoke(const Request& request);
};

// The watcher: one thread that accepts connections and holds them, without a
// thread each, until a whole request has arrived; then a worker serves it.
// Only requests in work count towards the limit of connections served at
// once, so connections that send nothing (or part of a request) keep nobody
// else out. Those that wait are bounded apart: by their number and by the
// bytes of their unfinished requests (the one that has waited longest makes
// room), and by the idle time-out.
void Server::Impl::watch() {
  std::vector<epoll_event> events(64);
  while (!stopping) {
    auto now = Clock::now();
    end_expired_waits(now);
    if (accept_paused_until && now >= *accept_paused_until) {
      accept_paused_until.reset();
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.fd = listen_fd;
      ::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, listen_fd, &ev);
      accept_all();
    }
    int n = ::epoll_wait(epoll_fd, events.data(), static_cast<int>(events.size()), next_wait_ms(Clock::now()));
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n && !stopping; ++i) {
      const int fd = events[static_cast<std::size_t>(i)].data.fd;
      if (fd == listen_fd) {
        accept_all();
      } else if (fd == wake_fd) {
        std::uint64_t count = 0;
        (void)!::read(wake_fd, &count, sizeof count);
        take_returned();
      } else if (auto it = held.find(fd); it != held.end()) {
        read_ready(it->second);
      }
    }
  }
  for (auto& [fd, c] : held) ::close(fd);
  held.clear();
}

void Server::Impl::accept_all() {
  for (;;) {
    int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
      admit(fd);
      continue;
    }
    if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
    if (errno == EMFILE || errno == ENFILE) {
      // Out of descriptors: a waiting connection makes room for the new one;
      // with none to spare, the new one hears why it is not served, through
      // the descriptor kept for this moment.
      if (evict_oldest("connection closed: the running instance has no file descriptor left")) continue;
      if (spare_fd >= 0) {
        ::close(spare_fd);
        int refused = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (refused >= 0) {
          write_frame(refused, failure("connection refused: the running instance has no file descriptor left"),
                      MSG_DONTWAIT);
          ::close(refused);
        }
        spare_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (refused >= 0) continue;
      }
    }
    // Nothing to make room with, or no memory for now: the waiting
    // connections are served meanwhile, and accepting goes on in a moment.
    ::epoll_ctl(epoll_fd, EPOLL_CTL_DEL, listen_fd, nullptr);
    accept_paused_until = Clock::now() + kAcceptPause;
    return;
  }
}

void Server::Impl::admit(int fd) {
  if (held.size() >= limits.max_waiting)
    evict_oldest(fmt::format("connection closed: more than {} connections wait for a request", limits.max_waiting));
  auto c = std::make_shared<BridgeConnection>(fd, limits.max_frame);
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP;
  ev.data.fd = fd;
  if (::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd, &ev) != 0) {
    write_frame(fd, failure(errno_text("connection refused: the running instance cannot watch it")), MSG_DONTWAIT);
    ::close(fd);
    return;
  }
  held.emplace(fd, c);
  auto uid = peer_uid(fd);
  if (!uid || *uid != allowed_uid) {
    refuse(c, fmt::format("connection refused: peer uid {} is not the owner of this instance",
                          uid ? static_cast<long>(*uid) : -1L));
    return;
  }
  // A peer that takes no answer for this long loses the connection.
  const auto idle = limits.idle_timeout;
  timeval tv{static_cast<time_t>(idle.count() / 1000), static_cast<suseconds_t>((idle.count() % 1000) * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  wait_for_request(std::move(c));
}

// Puts a connection handed back by its worker among those watched.
void Server::Impl::hold(const std::shared_ptr<BridgeConnection>& c) {
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP;
  ev.data.fd = c->fd;
  if (::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, c->fd, &ev) != 0) {
    ::close(c->fd);
    return;
  }
  held.emplace(c->fd, c);
}

void Server::Impl::place(BridgeConnection& c, std::list<int>* order) {
  if (c.order) c.order->erase(c.place);
  c.order = order;
  if (order) c.place = order->insert(order->end(), c.fd);
}

// Starts the wait for a whole request, and reads what is there already.
void Server::Impl::wait_for_request(std::shared_ptr<BridgeConnection> c) {
  c->state = BridgeConnection::State::waiting;
  c->until = Clock::now() + limits.idle_timeout;
  c->counted = c->reader.pending();  // the start of a request that came with the last one
  waiting_bytes += c->counted;
  place(*c, &waiting_order);
  read_ready(std::move(c));
}

void Server::Impl::linger(std::shared_ptr<BridgeConnection> c) {
  ::shutdown(c->fd, SHUT_WR);
  waiting_bytes -= std::exchange(c->counted, 0);
  c->reader = FrameReader(limits.max_frame);
  c->state = BridgeConnection::State::closing;
  c->until = Clock::now() + kLinger;
  place(*c, &closing_order);
  read_ready(std::move(c));
}

void Server::Impl::refuse(std::shared_ptr<BridgeConnection> c, const std::string& text) {
  write_frame(c->fd, failure(text), MSG_DONTWAIT);
  linger(std::move(c));
}

void Server::Impl::drop(int fd) {
  auto it = held.find(fd);
  if (it == held.end()) return;
  auto c = std::move(it->second);
  held.erase(it);
  place(*c, nullptr);
  waiting_bytes -= std::exchange(c->counted, 0);
  ::close(fd);  // leaves the watched set with it
}

void Server::Impl::read_ready(std::shared_ptr<BridgeConnection> c) {
  char chunk[64 * 1024];
  for (;;) {
    ssize_t n = ::recv(c->fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      drop(c->fd);
      return;
    }
    if (c->state == BridgeConnection::State::closing) continue;  // read and dropped
    const auto got = static_cast<std::size_t>(n);
    c->reader.feed(std::string_view(chunk, got));
    c->counted += got;
    waiting_bytes += got;
    if (std::memchr(chunk, '\n', got) != nullptr || c->reader.pending() > limits.max_frame) {
      // A whole request, or one too long to wait for: its worker answers it.
      start_work(std::move(c));
      return;
    }
    while (waiting_bytes > limits.max_waiting_bytes &&
           evict_oldest(fmt::format("connection closed: unfinished requests hold more than {} bytes",
                                    limits.max_waiting_bytes),
                        c->fd)) {
    }
  }
}

// Hands the connection to a worker, if a place in work is free.
void Server::Impl::start_work(std::shared_ptr<BridgeConnection> c) {
  bool full = false;
  {
    std::lock_guard lock(mutex);
    full = open.size() >= limits.max_connections;
    if (!full) open.insert(c->fd);
  }
  if (full) {
    // The request was read (or is too long to wait for): the refusal is heard.
    refuse(std::move(c), fmt::format("too many connections to the running instance (at most {})",
                                     limits.max_connections));
    return;
  }
  ::epoll_ctl(epoll_fd, EPOLL_CTL_DEL, c->fd, nullptr);
  held.erase(c->fd);
  place(*c, nullptr);
  waiting_bytes -= std::exchange(c->counted, 0);
  auto posted = pool->post([this, c] { work(c); });
  if (posted) return;
  // No thread for it (a thread limit): this connection is refused, the others go on.
  {
    std::lock_guard lock(mutex);
    open.erase(c->fd);
  }
  hold(c);
  if (held.count(c->fd)) refuse(std::move(c), fmt::format("connection refused: the running instance {}", posted.error()));
}

// Ends the oldest wait to make room: a refused connection first, else the
// connection that has waited longest for its request (but not `spared`).
bool Server::Impl::evict_oldest(const std::string& why, int spared) {
  if (!closing_order.empty()) {
    drop(closing_order.front());
    return true;
  }
  for (int fd : waiting_order) {
    if (fd == spared) continue;
    write_frame(fd, failure(why), MSG_DONTWAIT);
    drop(fd);
    return true;
  }
  return false;
}

void Server::Impl::end_expired_waits(Clock::time_point now) {
  while (!closing_order.empty() && held.at(closing_order.front())->until <= now) drop(closing_order.front());
  while (!waiting_order.empty()) {
    auto c = held.at(waiting_order.front());
    if (c->until > now) break;
    refuse(std::move(c), fmt::format("connection closed: no request for {} ms", limits.idle_timeout.count()));
  }
}

// Until the first wait ends (or accepting resumes), in whole milliseconds.
int Server::Impl::next_wait_ms(Clock::time_point now) {
  std::optional<Clock::time_point> next = accept_paused_until;
  for (const auto* order : {&closing_order, &waiting_order})
    if (!order->empty()) {
      auto until = held.at(order->front())->until;
      if (!next || until < *next) next = until;
    }
  if (!next) return -1;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, 1'000'000));
}

void Server::Impl::take_returned() {
  std::vector<std::pair<std::shared_ptr<BridgeConnection>, AfterServing>> back;
  {
    std::lock_guard lock(mutex);
    back.swap(returned);
  }
  for (auto& [c, after] : back) {
    hold(c);
    if (!held.count(c->fd)) continue;
    if (after == AfterServing::linger)
      linger(std::move(c));
    else
      wait_for_request(std::move(c));
  }
}

void Server::Impl::work(const std::shared_ptr<BridgeConnection>& c) { give_back(c, serve_guarded(*c)); }

void Server::Impl::give_back(const std::shared_ptr<BridgeConnection>& c, AfterServing after) {
  {
    std::lock_guard lock(mutex);
    open.erase(c->fd);
    if (after == AfterServing::close || stopping) {
      // Closed under the lock, so stop() never shuts down a number used again.
      ::close(c->fd);
      return;
    }
    returned.emplace_back(c, after);
  }
  std::uint64_t one = 1;
  (void)!::write(wake_fd, &one, sizeof one);
}

AfterServing Server::Impl::serve_guarded(BridgeConnection& c) {
  try {
    return serve(c);
  } catch (const std::exception& e) {
    write_frame(c.fd, failure(fmt::format("internal error of the running instance: {}", e.what())), MSG_DONTWAIT);
  } catch (...) {
    write_frame(c.fd, failure("internal error of the running instance"), MSG_DONTWAIT);
  }
  return AfterServing::linger;
}

// What already follows the last answer on a connection: the next request
// (or a part of it) taken in, or its end; none when nothing is there yet.
// The worker does not wait for more: that is the watcher's.
std::optional<AfterServing> Server::Impl::take_what_follows(BridgeConnection& c) {
  char chunk[64 * 1024];
  ssize_t n = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return AfterServing::close;
  if (n > 0) c.reader.feed(std::string_view(chunk, static_cast<std::size_t>(n)));
  return std::nullopt;
}

// Serves the whole requests the connection holds.
AfterServing Server::Impl::serve(BridgeConnection& c) {
  bool looked = false;
  for (;;) {
    auto next = c.reader.next();
    if (!next && !looked) {
      looked = true;
      if (auto end = take_what_follows(c)) return *end;
      next = c.reader.next();
    }
    if (!next) return AfterServing::wait;  // the rest of a request is waited for in the watcher
    looked = false;
    if (!*next) {
      write_frame(c.fd, failure(std::move(next->error())));
      return AfterServing::linger;
    }
    if (hooks.before_request) hooks.before_request();
    auto request = read_request_text(**next);
    if (request && request->op == Request::Op::events) {
      follow(c.fd);
      return AfterServing::close;
    }
    nlohmann::json reply = request ? handle(*request) : failure(std::move(request.error()));
    if (!write_frame(c.fd, reply)) return AfterServing::close;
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
  impl->pool = std::make_unique<WorkerPool>(std::max<std::size_t>(1, limits.max_connections), "bridge-work");
  // Every descriptor is closed by ~Impl: a failure on the way leaks none.
  impl->listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (impl->listen_fd < 0) return fail(errno_text("socket"));
  if (::bind(impl->listen_fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0)
    return fail(errno_text("bind " + socket.string()));
  ::chmod(socket.c_str(), 0600);
  if (::listen(impl->listen_fd, 64) != 0) return fail(errno_text("listen"));
  impl->epoll_fd = ::epoll_create1(EPOLL_CLOEXEC);
  if (impl->epoll_fd < 0) return fail(errno_text("epoll_create1"));
  impl->wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (impl->wake_fd < 0) return fail(errno_text("eventfd"));
  for (int fd : {impl->listen_fd, impl->wake_fd}) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    if (::epoll_ctl(impl->epoll_fd, EPOLL_CTL_ADD, fd, &ev) != 0) return fail(errno_text("epoll_ctl"));
  }
  impl->spare_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  impl->socket = std::move(socket);
  impl->dispatcher = &dispatcher;
  impl->hooks = std::move(hooks);
  impl->allowed_uid = allowed_uid;
  impl->limits = limits;
  impl->limits.max_connections = std::max<std::size_t>(1, limits.max_connections);
  if (impl->limits.max_waiting == 0) impl->limits.max_waiting = default_max_waiting();
  impl->limits.max_waiting_bytes = std::max(limits.max_waiting_bytes, limits.max_frame + 1);
  Impl* raw = impl.get();
  try {
    impl->watcher = std::thread([raw] {
      pthread_setname_np(pthread_self(), "bridge-watch");
      raw->watch();
    });
  } catch (const std::exception& e) {
    return fail(fmt::format("cannot start the bridge's threads: {}", e.what()));
  }
  return std::unique_ptr<Server>(new Server(std::move(impl)));
}

void Server::stop() {
  if (!impl_ || impl_->stopping.exchange(true)) return;
  std::uint64_t one = 1;
  (void)!::write(impl_->wake_fd, &one, sizeof one);
  if (impl_->watcher.joinable()) impl_->watcher.join();
  ::close(std::exchange(impl_->listen_fd, -1));  // connections not yet accepted end here
  {
    std::lock_guard lock(impl_->mutex);
    for (int fd : impl_->open) ::shutdown(fd, SHUT_RDWR);
  }
  if (impl_->pool) impl_->pool->join();
  std::error_code ec;
  fs::remove(impl_->socket, ec);
}

Server::Impl::~Impl() {
  // Handed back after the watcher had ended.
  for (auto& [c, after] : returned) ::close(c->fd);
  for (int fd : {listen_fd, epoll_fd, wake_fd, spare_fd})
    if (fd >= 0) ::close(fd);
}

}  // namespace halvo::shell::bridge
