/*
 * Accepts loopback connections on a background thread and keeps them open without reading or
 * writing. The constructor binds, listens and starts the thread, which counts under `mu` and wakes
 * callers of wait_for_connections. Shutdown goes through a pipe: stop() writes a byte, joins the
 * thread, then closes the descriptors.
 */
#include "testkit/silent_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/sync/mutex.h"

namespace halvo::test {

struct SilentServer::Impl {
  int listen_fd = -1;
  int wake[2] = {-1, -1};
  int port = 0;
  std::thread loop;
  mutable sync::Mutex mu;
  mutable sync::CondVar accepted_cv;
  std::size_t accepted HALVO_GUARDED_BY(mu) = 0;
  std::vector<int> held;  // the loop's own until it ends

  void run() {
    for (;;) {
      pollfd fds[2] = {{listen_fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      // Checked before the listener, so a stop wins over connections still waiting in the backlog.
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      held.push_back(fd);
      sync::Lock lock(mu);
      ++accepted;
      accepted_cv.notify_all();
    }
  }

  void stop() {
    // After the first stop the thread is no longer joinable, so the destructor following release()
    // returns here and closes no descriptor twice.
    if (!loop.joinable()) return;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake[1], &byte, 1);
    loop.join();
    // Needs no lock: the join above ended the only other user of `held`.
    for (int fd : held) ::close(fd);
    held.clear();
    ::close(listen_fd);
    ::close(wake[0]);
    ::close(wake[1]);
  }
};

SilentServer::SilentServer() : impl_(std::make_unique<Impl>()) {
  impl_->listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (impl_->listen_fd < 0) throw std::runtime_error("silent server: socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(impl_->listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(impl_->listen_fd, 64) != 0 || ::pipe2(impl_->wake, O_CLOEXEC) != 0) {
    ::close(impl_->listen_fd);
    throw std::runtime_error("silent server: cannot listen on loopback");
  }
  // `addr` asked for port 0, so the kernel chose a free one; getsockname tells which.
  socklen_t len = sizeof addr;
  ::getsockname(impl_->listen_fd, reinterpret_cast<sockaddr*>(&addr), &len);
  impl_->port = ntohs(addr.sin_port);
  impl_->loop = std::thread([impl = impl_.get()] { impl->run(); });
}

SilentServer::~SilentServer() { impl_->stop(); }

int SilentServer::port() const { return impl_->port; }

std::size_t SilentServer::connections() const {
  sync::Lock lock(impl_->mu);
  return impl_->accepted;
}

bool SilentServer::wait_for_connections(std::size_t count, std::chrono::milliseconds limit) const {
  const auto until = std::chrono::steady_clock::now() + limit;
  sync::Lock lock(impl_->mu);
  // The deadline is absolute, so a wake at too small a count does not extend it. The count is read
  // once more after a timeout, in case the last connection came just then.
  while (impl_->accepted < count)
    if (impl_->accepted_cv.wait_until(lock, until) == std::cv_status::timeout) return impl_->accepted >= count;
  return true;
}

void SilentServer::release() { impl_->stop(); }

}  // namespace halvo::test
