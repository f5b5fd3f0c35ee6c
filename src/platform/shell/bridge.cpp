#include "platform/shell/bridge.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <fmt/format.h>

#include "platform/shell/bridge_server.h"
#include "platform/shell/socket_dir.h"
#include "support/result.h"

// The bridge's server: its start and its stop.
namespace halvo::shell::bridge {

using namespace detail;
namespace {

// A quarter of the descriptors this process may open, the rest left to the
// commands.
std::size_t default_max_waiting() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return 1024;
  return std::max<std::size_t>(16, static_cast<std::size_t>(lim.rlim_cur / 4));
}

}  // namespace


Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Server::~Server() { stop(); }

const fs::path& Server::socket_path() const { return impl_->socket; }

std::size_t Server::held_request_bytes() const { return impl_->budget->held(); }

std::size_t Server::requests_in_work() const {
  sync::Lock lock(impl_->shared.mutex);
  return impl_->shared.places;
}

Result<std::unique_ptr<Server>> Server::start(fs::path socket, Dispatcher& dispatcher, ServerHooks hooks) {
  return start(std::move(socket), dispatcher, std::move(hooks), ::geteuid());
}

Result<std::unique_ptr<Server>> Server::start(fs::path socket, Dispatcher& dispatcher, ServerHooks hooks,
                                              uid_t allowed_uid, ServerLimits limits) {
  HALVO_TRY(prepare_socket_dir(socket.parent_path()));
  HALVO_ASSIGN_OR_RETURN(auto addr, address_of(socket));
  if (Client::connect(socket)) return fail("another instance is listening on " + socket.string());
  std::error_code ec;
  fs::remove(socket, ec);  // a stale socket of an instance that ended
  auto impl = std::make_unique<Impl>();
  impl->pool = std::make_unique<WorkerPool>(std::max<std::size_t>(1, limits.max_connections), "bridge-work");
  // Every descriptor is closed by ~Impl: a failure on the way leaks none.
  impl->listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (impl->listen_fd < 0) return fail(errno_text("socket"));
  if (::bind(impl->listen_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
    return fail(errno_text("bind " + socket.string()));
  ::chmod(socket.c_str(), 0600);
  if (struct stat st{}; ::lstat(socket.c_str(), &st) == 0) {
    impl->socket_dev = st.st_dev;
    impl->socket_ino = st.st_ino;
  }
  if (::listen(impl->listen_fd, 64) != 0) return fail(errno_text("listen"));
  impl->epoll_fd = ::epoll_create1(EPOLL_CLOEXEC);
  if (impl->epoll_fd < 0) return fail(errno_text("epoll_create1"));
  impl->wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (impl->wake_fd < 0) return fail(errno_text("eventfd"));
  impl->bell->connect(impl->wake_fd);
  for (int fd : {impl->listen_fd, impl->wake_fd}) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    if (::epoll_ctl(impl->epoll_fd, EPOLL_CTL_ADD, fd, &ev) != 0) return fail(errno_text("epoll_ctl"));
  }
  impl->watcher.spare_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  impl->socket = std::move(socket);
  impl->dispatcher = &dispatcher;
  impl->hooks = std::move(hooks);
  impl->allowed_uid = allowed_uid;
  impl->limits = limits;
  impl->budget = std::make_unique<RequestBudget>(
      RequestBudget::Limits{limits.request_budget, limits.request_timeout, limits.room_timeout},
      [bell = impl->bell] { bell->wake(); });
  impl->limits.max_connections = std::max<std::size_t>(1, limits.max_connections);
  if (impl->limits.max_waiting == 0) impl->limits.max_waiting = default_max_waiting();
  Impl* raw = impl.get();
  try {
    impl->watcher.thread = std::thread([raw] {
      pthread_setname_np(pthread_self(), "bridge-watch");
      raw->watch();
    });
  } catch (const std::exception& e) {
    return fail(fmt::format("cannot start the bridge's threads: {}", e.what()));
  }
  return std::unique_ptr<Server>(new Server(std::move(impl)));
}

void Server::close_down() {
  if (!impl_ || impl_->stopping.exchange(true)) return;
  impl_->bell->wake();
  if (impl_->watcher.thread.joinable()) impl_->watcher.thread.join();
  ::close(std::exchange(impl_->listen_fd, -1));  // connections not yet accepted end here
  // A later instance that found this one unreachable (busy, or its socket removed by hand) may have
  // bound a socket of its own at the path: that one stays.
  if (struct stat st{}; ::lstat(impl_->socket.c_str(), &st) == 0 && st.st_dev == impl_->socket_dev &&
                        st.st_ino == impl_->socket_ino)
    ::unlink(impl_->socket.c_str());
  // Their calls go on, but their peers hear the end now.
  sync::Lock lock(impl_->shared.mutex);
  for (int fd : impl_->shared.open) ::shutdown(fd, SHUT_RDWR);
}

void Server::stop() {
  close_down();
  if (impl_ && impl_->pool) impl_->pool->join();
}

Server::Impl::~Impl() {
  bell->silence();  // an emitter that still holds a follower's queue rings nobody
  // Handed back after the watcher had ended.
  for (auto& [c, after] : shared.returned) {
    release(*c);
    ::close(c->fd);
  }
  for (int fd : {listen_fd, epoll_fd, wake_fd, watcher.spare_fd})
    if (fd >= 0) ::close(fd);
}

}  // namespace halvo::shell::bridge