#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "platform/shell/bridge_server.h"
#include "platform/shell/runtime.h"

// The bridge's watcher: the connections that wait, and their turns.
namespace halvo::shell::bridge {

using namespace detail;

// The watcher: one thread that accepts connections and holds them, without a
// thread each, until a whole request has arrived; then a worker serves it and
// hands its reply back, which the watcher writes as the peer takes it. Event
// followers are the watcher's too. Only requests in work count towards the
// limit of connections served at once, so connections that send nothing (or
// part of a request), that do not read their answer, or that follow events
// keep nobody else out. Those that wait are bounded apart: by their number
// (the one idle longest makes room), their unfinished requests by the
// request budget (request_budget.h: who may read, who waits, who is refused)
// and the time-out for their next part, their replies not yet read by their
// bytes (the one that has waited longest makes room) and the time-out, and
// followers by their own number. Each turn serves every ready connection a
// bounded part: one read, one write.
void Server::Impl::watch() {
  std::vector<epoll_event> events(64);
  while (!stopping) {
    if (hooks.before_turn) hooks.before_turn();
    auto now = Clock::now();
    end_expired_waits(now);
    if (watcher.accept_paused_until && now >= *watcher.accept_paused_until) {
      watcher.accept_paused_until.reset();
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
      const auto& e = events[static_cast<std::size_t>(i)];
      if (e.data.fd == listen_fd) {
        accept_all();
      } else if (e.data.fd == wake_fd) {
        std::uint64_t count = 0;
        (void)!::read(wake_fd, &count, sizeof count);
        take_returned();
        take_rung();
      } else {
        ready(e.data.fd, e.events);
      }
    }
    // Calls that ended, requests that were refused or went whole gave room back.
    resume_paused();
  }
  for (auto& [fd, c] : watcher.held) {
    budget->end(fd);
    release(*c);
    ::close(fd);
  }
  watcher.held.clear();
}

void Server::Impl::ready(int fd, std::uint32_t events) {
  auto it = watcher.held.find(fd);
  if (it == watcher.held.end()) return;
  auto c = it->second;
  switch (c->state) {
    case BridgeConnection::State::waiting:
      read_ready(std::move(c));
      return;
    case BridgeConnection::State::paused:
      // Watched for nothing but its end meanwhile.
      if (events & (EPOLLERR | EPOLLHUP)) drop(fd);
      return;
    case BridgeConnection::State::closing:
      drop_some(std::move(c));
      return;
    case BridgeConnection::State::writing:
      if (events & (EPOLLERR | EPOLLHUP))
        drop(fd);
      else
        write_ready(std::move(c));
      return;
    case BridgeConnection::State::following:
      follower_ready(std::move(c), events);
      return;
  }
}

void Server::Impl::accept_all() {
  for (int accepted = 0; accepted < kAcceptTurn; ++accepted) {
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
      if (watcher.spare_fd >= 0) {
        ::close(watcher.spare_fd);
        int refused = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (refused >= 0) {
          write_frame(refused, failure("connection refused: the running instance has no file descriptor left"),
                      MSG_DONTWAIT);
          ::close(refused);
        }
        watcher.spare_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (refused >= 0) continue;
      }
    }
    // Nothing to make room with, or no memory for now: the waiting
    // connections are served meanwhile, and accepting goes on in a moment.
    ::epoll_ctl(epoll_fd, EPOLL_CTL_DEL, listen_fd, nullptr);
    watcher.accept_paused_until = Clock::now() + kAcceptPause;
    return;
  }
}

std::size_t Server::Impl::waiting_connections() const {
  return watcher.idle_order.size() + watcher.waiting_order.size() + watcher.closing_order.size() + budget->waiters();
}

void Server::Impl::admit(int fd) {
  if (waiting_connections() >= limits.max_waiting)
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
  watcher.held.emplace(fd, c);
  auto uid = peer_uid(fd);
  if (!uid || *uid != allowed_uid) {
    refuse(c, fmt::format("connection refused: peer uid {} is not the owner of this instance",
                          uid ? static_cast<long>(*uid) : -1L));
    return;
  }
  wait_for_request(std::move(c));
}

// Puts a connection handed back by its worker among those watched.
void Server::Impl::hold(const std::shared_ptr<BridgeConnection>& c) {
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP;
  ev.data.fd = c->fd;
  if (::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, c->fd, &ev) != 0) {
    release(*c);
    ::close(c->fd);
    return;
  }
  watcher.held.emplace(c->fd, c);
}

void Server::Impl::watch_for(BridgeConnection& c, std::uint32_t events) {
  epoll_event ev{};
  ev.events = events;
  ev.data.fd = c.fd;
  ::epoll_ctl(epoll_fd, EPOLL_CTL_MOD, c.fd, &ev);
}

void Server::Impl::place(BridgeConnection& c, std::list<int>* order) {
  if (c.order) c.order->erase(c.place);
  c.order = order;
  if (order) c.place = order->insert(order->end(), c.fd);
}

// The connection is read no further until calls give room back; meanwhile
// its request is not waited for against the time-out for its next part (the
// wait is ours), but within the budget's bound for a wait for room.
void Server::Impl::pause(std::shared_ptr<BridgeConnection> c) {
  budget->begin(c->fd);  // in line with the others, even before its first byte
  budget->wait(c->fd, Clock::now());
  c->state = BridgeConnection::State::paused;
  place(*c, nullptr);
  watch_for(*c, 0);  // its end is still reported
}

// Paused connections that have room again go on, oldest first.
void Server::Impl::resume_paused() {
  if (budget->waiters() == 0) return;
  const auto now = Clock::now();
  for (int fd : budget->may_go_on()) {
    const auto& c = watcher.held.at(fd);
    c->state = BridgeConnection::State::waiting;
    watch_for(*c, EPOLLIN | EPOLLRDHUP);
    if (c->reader.pending() == 0) {
      budget->end(fd);  // nothing of a request yet: idle again
      place(*c, &watcher.idle_order);
    } else {
      c->until = now + limits.idle_timeout;
      place(*c, &watcher.waiting_order);
    }
  }
}

// Starts the wait for a whole request, and reads what is there already. What
// came with the last request belongs to the next one, and counts for it.
void Server::Impl::wait_for_request(std::shared_ptr<BridgeConnection> c) {
  c->state = BridgeConnection::State::waiting;
  c->cost.clear();
  if (c->reader.pending() == 0) {
    place(*c, &watcher.idle_order);
  } else {
    c->cost.add(c->reader.held());
    if (!charge_and_wait(c, Clock::now())) return;
  }
  // Requests that came while the last reply was written are served in turn.
  if (c->reader.holds_line()) {
    start_work(std::move(c));
    return;
  }
  read_ready(std::move(c));
}

// Charges what the connection's request holds so far to the budget and lets it wait for its next
// part, the wait starting again with each part; a request the budget refuses is told why and
// closed (false, and c is gone).
bool Server::Impl::charge_and_wait(std::shared_ptr<BridgeConnection>& c, Clock::time_point now) {
  budget->begin(c->fd);
  if (auto refused = budget->charge(c->fd, c->cost.bytes(), now)) {
    refuse(std::move(c), budget->refusal_text(*refused));
    return false;
  }
  c->until = now + limits.idle_timeout;
  place(*c, &watcher.waiting_order);
  return true;
}

void Server::Impl::linger(std::shared_ptr<BridgeConnection> c) {
  ::shutdown(c->fd, SHUT_WR);
  let_go_of_request(*c);
  c->state = BridgeConnection::State::closing;
  c->dropped = 0;
  c->until = Clock::now() + kLinger;
  watch_for(*c, EPOLLIN | EPOLLRDHUP);
  place(*c, &watcher.closing_order);
}

void Server::Impl::refuse(std::shared_ptr<BridgeConnection> c, const std::string& text) {
  write_frame(c->fd, failure(text), MSG_DONTWAIT);
  linger(std::move(c));
}

// What a connection holds is let go: its reply (and the call it counts), its
// place among the followers.
void Server::Impl::release(BridgeConnection& c) {
  if (c.follower) {
    unsubscribe(c.token);
    c.follower.reset();
    sync::Lock lock(shared.mutex);
    --shared.followers;
  }
  if (c.unsent > 0) watcher.unsent_bytes -= std::exchange(c.unsent, 0);  // the watcher's only
  c.out.clear();
}

// What a connection read of a request it will not serve goes, and its
// charge with it; long room on a blocking worker, counted until it is gone.
void Server::Impl::let_go_of_request(BridgeConnection& c) {
  c.cost.clear();
  if (c.reader.room() <= kLongRoom) {
    budget->end(c.fd);
    c.reader = FrameReader(limits.max_frame);
    return;
  }
  auto reader = std::make_shared<FrameReader>(std::exchange(c.reader, FrameReader(limits.max_frame)));
  // A task that is refused goes here, and the room with it.
  (void)spawn_blocking([reader = std::move(reader), share = budget->hand_over(c.fd)]() mutable {
    reader.reset();
    share.reset();
  });
}

void Server::Impl::drop(int fd) {
  auto it = watcher.held.find(fd);
  if (it == watcher.held.end()) return;
  auto c = std::move(it->second);
  watcher.held.erase(it);
  place(*c, nullptr);
  let_go_of_request(*c);
  release(*c);
  ::close(fd);  // leaves the watched set with it
}

// One part of a request, as far as the budget leaves room for it.
void Server::Impl::read_ready(std::shared_ptr<BridgeConnection> c) {
  const std::size_t room = std::min(kReadTurn, budget->readable(c->fd));
  if (room == 0) {
    pause(std::move(c));
    return;
  }
  ssize_t n = ::recv(c->fd, watcher.chunk.get(), room, MSG_DONTWAIT);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;  // asked again next turn
  if (n <= 0) {
    drop(c->fd);
    return;
  }
  const std::string_view piece(watcher.chunk.get(), static_cast<std::size_t>(n));
  const auto now = Clock::now();
  c->reader.feed(piece);
  c->cost.add(piece);
  if (!charge_and_wait(c, now)) return;
  // A whole request, or one too long to wait for: its worker answers it.
  if (std::memchr(piece.data(), '\n', piece.size()) != nullptr || c->reader.pending() > limits.max_frame)
    start_work(std::move(c));
}

// A refused connection's peer may still be sending: that is read and
// dropped, a part per turn, for a moment after each part, and for no more
// than a frame's length.
void Server::Impl::drop_some(std::shared_ptr<BridgeConnection> c) {
  ssize_t n = ::recv(c->fd, watcher.chunk.get(), kReadTurn, MSG_DONTWAIT);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (n <= 0 || (c->dropped += static_cast<std::size_t>(n)) > limits.max_frame) {
    drop(c->fd);
    return;
  }
  c->until = Clock::now() + kLinger;
  place(*c, &watcher.closing_order);
}

// Takes over a reply its worker could not write whole: the rest goes out as
// the peer takes it, then `after`.
void Server::Impl::begin_writing(std::shared_ptr<BridgeConnection> c, AfterServing after) {
  c->state = BridgeConnection::State::writing;
  c->after = after;
  c->until = Clock::now() + limits.idle_timeout;
  c->unsent = c->out.left();
  watcher.unsent_bytes += c->unsent;
  place(*c, &watcher.writing_order);
  watch_for(*c, EPOLLOUT);
  while (watcher.unsent_bytes > limits.max_unsent_bytes && evict_oldest_writer(c->fd)) {
  }
}

void Server::Impl::write_ready(std::shared_ptr<BridgeConnection> c) {
  const std::size_t before = c->out.left();
  const Sent sent = send_some(c->fd, c->out, true);
  const std::size_t written = before - c->out.left();
  if (sent == Sent::gone) {
    drop(c->fd);
    return;
  }
  if (c->state == BridgeConnection::State::following) {
    c->follower->set_unsent(c->out.left());
    if (sent == Sent::all) {
      finish(c->out);
      pump_follower(std::move(c));
    }
    return;
  }
  watcher.unsent_bytes -= written;
  c->unsent -= written;
  if (written > 0) {
    // The wait for a peer that takes its answer starts again with each part it takes.
    c->until = Clock::now() + limits.idle_timeout;
    place(*c, &watcher.writing_order);
    if (!c->reads && sent == Sent::more) {
      c->reads = true;
      ::setsockopt(c->fd, SOL_SOCKET, SO_SNDBUF, &kReaderSendBuffer, sizeof kReaderSendBuffer);
    }
  }
  if (sent == Sent::all) {
    place(*c, nullptr);
    finish(c->out);
    const AfterServing after = c->after;
    after_written(std::move(c), after);
  }
}

void Server::Impl::after_written(std::shared_ptr<BridgeConnection> c, AfterServing after) {
  switch (after) {
    case AfterServing::wait:
      watch_for(*c, EPOLLIN | EPOLLRDHUP);
      wait_for_request(std::move(c));
      return;
    case AfterServing::linger:
      linger(std::move(c));
      return;
    case AfterServing::follow:
      follow(std::move(c));
      return;
    case AfterServing::close:
      drop(c->fd);
      return;
  }
}

// A follower is held here from its first reply on: it waits for events,
// which the watcher writes as the follower takes them; what it sends is read
// and dropped, and its end ends the follow.
void Server::Impl::follow(std::shared_ptr<BridgeConnection> c) {
  c->state = BridgeConnection::State::following;
  place(*c, nullptr);
  if (!c->out.done()) {
    watch_for(*c, EPOLLIN | EPOLLRDHUP | EPOLLOUT);
    return;
  }
  pump_follower(std::move(c));
}

// Writes the events that wait for the follower, one write's worth; a new
// event rings again.
void Server::Impl::pump_follower(std::shared_ptr<BridgeConnection> c) {
  if (!c->out.done()) {
    watch_for(*c, EPOLLIN | EPOLLRDHUP | EPOLLOUT);
    return;
  }
  auto more = c->follower->take();
  if (!more) {
    drop(c->fd);  // it fell too far behind
    return;
  }
  if (more->empty()) {
    watch_for(*c, EPOLLIN | EPOLLRDHUP);
    return;
  }
  c->out.clear();
  c->out.head = std::move(*more);
  if (send_some(c->fd, c->out, true) == Sent::gone) {
    drop(c->fd);
    return;
  }
  c->follower->set_unsent(c->out.left());
  watch_for(*c, c->out.done() ? EPOLLIN | EPOLLRDHUP : EPOLLIN | EPOLLRDHUP | EPOLLOUT);
}

void Server::Impl::follower_ready(std::shared_ptr<BridgeConnection> c, std::uint32_t events) {
  if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
    // What it sends is dropped, a part per turn.
    ssize_t n = ::recv(c->fd, watcher.chunk.get(), kReadTurn, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      drop(c->fd);
      return;
    }
  }
  if (events & EPOLLOUT) write_ready(std::move(c));
}

// Hands the connection to a worker, if a place in work is free.
void Server::Impl::start_work(std::shared_ptr<BridgeConnection> c) {
  if (!take_place(*c)) {
    // The request was read (or is too long to wait for): the refusal is heard.
    refuse(std::move(c), too_many_text());
    return;
  }
  {
    sync::Lock lock(shared.mutex);
    shared.open.insert(c->fd);
  }
  ::epoll_ctl(epoll_fd, EPOLL_CTL_DEL, c->fd, nullptr);
  watcher.held.erase(c->fd);
  place(*c, nullptr);
  // Its charge is its worker's from here until the call ends.
  c->share = budget->hand_over(c->fd);
  auto posted = pool->post([this, c] { work(c); });
  if (posted) return;
  // No thread for it (a thread limit): this connection is refused, the others go on.
  {
    sync::Lock lock(shared.mutex);
    shared.open.erase(c->fd);
  }
  leave_place(*c);
  c->share.reset();
  hold(c);
  if (watcher.held.count(c->fd))
    refuse(std::move(c), fmt::format("connection refused: the running instance {}", posted.error().text()));
}

// Ends the oldest wait to make room: a refused connection first, else the
// connection idle longest, else the one that has waited longest for the
// rest of its request, else the last one that waits for room (but not
// `spared`).
bool Server::Impl::evict_oldest(const std::string& why, int spared) {
  if (!watcher.closing_order.empty()) {
    drop(watcher.closing_order.front());
    return true;
  }
  for (const auto* order : {&watcher.idle_order, &watcher.waiting_order})
    for (int fd : *order) {
      if (fd == spared) continue;
      write_frame(fd, failure(why), MSG_DONTWAIT);
      drop(fd);
      return true;
    }
  if (auto fd = budget->newest_waiter(spared)) {
    write_frame(*fd, failure(why), MSG_DONTWAIT);
    drop(*fd);
    return true;
  }
  return false;
}

// Closes the connection that has waited longest for its peer to take more of
// its reply (but not `spared`): its peer is in the middle of a frame, so it
// hears no reason, only the end.
bool Server::Impl::evict_oldest_writer(int spared) {
  for (int fd : watcher.writing_order) {
    if (fd == spared) continue;
    drop(fd);
    return true;
  }
  return false;
}

namespace {

// Whether the peer has sent something the watcher has not read yet: bytes, or its end.
bool sent_unread(int fd) {
  char byte = 0;
  const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

}  // namespace

// Reads what the peer of a request being received has sent and the watcher has not read yet,
// when the watcher's turns came late (a stopped process, a busy machine): as much as is there,
// a part at a time, as the budget and the frame's length allow. True when anything was read or
// the connection waits no more as it did (its request whole, paused for room, or gone).
bool Server::Impl::read_what_came(const std::shared_ptr<BridgeConnection>& c) {
  const int fd = c->fd;
  bool read = false;
  while (sent_unread(fd)) {
    const std::size_t before = c->reader.pending();
    read_ready(c);
    auto it = watcher.held.find(fd);
    if (it == watcher.held.end() || it->second != c || c->state != BridgeConnection::State::waiting) return true;
    if (c->reader.pending() == before) break;  // nothing came of it after all
    read = true;
  }
  return read;
}

// A request's wait is judged on what its peer has not sent: what came meanwhile is read first,
// and only a wait that is still over then ends.
void Server::Impl::end_expired_waits(Clock::time_point now) {
  while (!watcher.closing_order.empty() && watcher.held.at(watcher.closing_order.front())->until <= now) drop(watcher.closing_order.front());
  while (!watcher.writing_order.empty() && watcher.held.at(watcher.writing_order.front())->until <= now) drop(watcher.writing_order.front());
  while (!watcher.waiting_order.empty()) {
    auto c = watcher.held.at(watcher.waiting_order.front());
    if (c->until > now) break;
    if (read_what_came(c)) continue;  // its wait began again, or it waits no more
    refuse(std::move(c), fmt::format("connection closed: no more of its request for {} ms", limits.idle_timeout.count()));
  }
  // Requests that hold budget without coming whole, and requests that wait for room, in time.
  while (auto late = budget->overdue(now)) {
    auto c = watcher.held.at(late->first);
    if (late->second == RequestBudget::Refusal::not_whole && c->state == BridgeConnection::State::waiting &&
        read_what_came(c))
      continue;  // asked again: whole now, or still overdue with nothing more to read
    refuse(std::move(c), budget->refusal_text(late->second));
  }
}

// Until the first wait ends (or accepting resumes), in whole milliseconds.
int Server::Impl::next_wait_ms(Clock::time_point now) {
  std::optional<Clock::time_point> next = watcher.accept_paused_until;
  for (const auto* order : {&watcher.closing_order, &watcher.waiting_order, &watcher.writing_order})
    if (!order->empty()) {
      auto until = watcher.held.at(order->front())->until;
      if (!next || until < *next) next = until;
    }
  if (auto bound = budget->next_bound(); bound && (!next || *bound < *next)) next = bound;
  if (!next) return -1;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, 1'000'000));
}

void Server::Impl::take_returned() {
  std::vector<std::pair<std::shared_ptr<BridgeConnection>, AfterServing>> back;
  {
    sync::Lock lock(shared.mutex);
    back.swap(shared.returned);
  }
  for (auto& [c, after] : back) {
    hold(c);
    if (!watcher.held.count(c->fd)) continue;
    if (after == AfterServing::follow)
      follow(std::move(c));  // its first reply is followed by its events
    else if (!c->out.done())
      begin_writing(std::move(c), after);
    else
      after_written(std::move(c), after);
  }
}

void Server::Impl::take_rung() {
  for (auto& weak : bell->take()) {
    auto queue = weak.lock();
    if (!queue) continue;
    auto it = watcher.held.find(queue->fd);
    if (it == watcher.held.end() || it->second->follower != queue) continue;  // it has gone since
    pump_follower(it->second);
  }
}


}  // namespace halvo::shell::bridge
