/*
 * Relays TCP connections through one poll loop that owns the connection list. Bytes read from one
 * end become a chunk with a due time in the other end's queue, and are sent when that time has
 * come. Counters, needles and the numbers of drop and forget requests are shared with callers
 * under `mu`; the listed connections are touched by the loop alone. A caller who wants connections
 * dropped or forgotten raises a number, wakes the loop through a pipe and waits until the loop
 * reports that number done.
 */
#include "testkit/tcp_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <list>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/sync/mutex.h"

namespace halvo::test {
namespace {

using Clock = std::chrono::steady_clock;

// What one read returned. `written` remembers how far a partial send got, so the next turn goes on
// from there.
struct Chunk {
  Clock::time_point due;
  std::string bytes;
  std::size_t written = 0;
};

// One end of a relayed connection and the bytes waiting to be written to it.
struct End {
  int fd = -1;
  std::deque<Chunk> out;
  bool read_done = false;   // it sent end of file
  bool write_shut = false;  // we passed an end of file on to it
};

// The loop closes a connection once `broken` is set, whatever is still queued; `forgotten` keeps
// the client's side open until it next shows activity.
struct Connection {
  End client, target;
  bool client_spoke_last = false;
  bool client_spoke = false;  // any bytes from the client yet
  bool broken = false;
  bool forgotten = false;  // the target side is gone; the client is answered with a reset
  std::string sent_tail;   // the last bytes sent on, for a needle that spans two reads
};

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Turns Nagle's algorithm off, so a small chunk leaves when it is due rather than waiting for an
// acknowledgement and distorting the measured delay.
void set_nodelay(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Tries each address the name resolves to until one connects; gives -1 when none does. The caller
// owns the descriptor.
int connect_to(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
    ::close(fd);
    fd = -1;
  }
  ::freeaddrinfo(found);
  // Made non-blocking only now: the connect above has to block for its result to be final.
  if (fd >= 0) {
    set_nodelay(fd);
    set_nonblocking(fd);
  }
  return fd;
}

}  // namespace

struct TcpRelay::Impl {
  std::string host;
  int target_port = 0;
  std::chrono::milliseconds delay{0};
  // Atomic because the loop reads it without `mu`. It is looked up when a connection's first bytes
  // arrive, so a change also reaches open connections whose client has not spoken yet.
  std::atomic<long long> handshake_ms{0};
  int listen_fd = -1;
  int port = 0;
  int wake[2] = {-1, -1};
  std::atomic<bool> stopping{false};
  sync::CondVar dropped_cv;
  // Requests are numbered, so callers can overlap: if two ask before the loop looks, it sees 2,
  // closes everything once and sets done to 2, which satisfies both waits.
  std::uint64_t drops_asked HALVO_GUARDED_BY(mu) = 0;
  std::uint64_t drops_done HALVO_GUARDED_BY(mu) = 0;
  std::atomic<int> open{0};
  std::thread loop;

  mutable sync::Mutex mu;
  RelayCounts counts HALVO_GUARDED_BY(mu);

  std::uint64_t forgets_asked HALVO_GUARDED_BY(mu) = 0;
  std::uint64_t forgets_done HALVO_GUARDED_BY(mu) = 0;
  std::vector<std::pair<std::string, std::uint64_t>> needles HALVO_GUARDED_BY(mu);

  std::list<Connection> connections;  // the loop's own

  // Counts the needles in what goes on to the target.
  void count_needles(Connection& c, const char* data, std::size_t n) {
    sync::Lock lock(mu);
    if (needles.empty()) return;
    std::size_t longest = 0;
    // With the needle "BEGIN", a read ending in "BEG" and a next one starting with "IN" join here
    // to a match at 0; 0 + 5 is past the 3 old bytes, so it counts once.
    const std::string seen = c.sent_tail + std::string(data, n);
    for (auto& [needle, count] : needles) {
      longest = std::max(longest, needle.size());
      // Only matches that end in the new bytes: the older ones were counted before.
      for (auto at = seen.find(needle); at != std::string::npos; at = seen.find(needle, at + 1))
        if (at + needle.size() > c.sent_tail.size()) ++count;
    }
    // One byte less than the longest needle is enough: a longer tail could hold that needle whole,
    // a shorter one could miss a split match.
    c.sent_tail = seen.substr(seen.size() - std::min(seen.size(), longest > 0 ? longest - 1 : 0));
  }

  // A reset for a client whose far side forgot the connection.
  static void reset(Connection& c) {
    // Lingering on with a time of zero makes close() send a reset instead of an orderly end. The
    // close itself follows in close_connection, since `broken` marks the connection finished.
    const linger now{1, 0};
    ::setsockopt(c.client.fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    c.broken = true;
  }

  void note(void (*change)(RelayCounts&)) {
    sync::Lock lock(mu);
    change(counts);
  }

  void accept_one() {
    const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    set_nodelay(fd);
    // The target is reached before the connection is listed, so a client whose target refuses is
    // simply closed and appears in no count.
    const int target = connect_to(host, target_port);
    if (target < 0) {
      ::close(fd);
      return;
    }
    Connection& c = connections.emplace_back();
    c.client.fd = fd;
    c.target.fd = target;
    open.fetch_add(1);
    note([](RelayCounts& n) { ++n.connections; });
  }

  // Reads what `from` has ready and queues it for `to`.
  void read_side(Connection& c, End& from, End& to, bool from_client) {
    char buffer[65536];
    // The client's bytes are not even read here: data, end of file and error alike lead to the
    // reset, and nothing is queued for the target.
    if (c.forgotten) {
      if (from_client) reset(c);
      return;
    }
    // Reads until the socket is empty, which shows as EAGAIN and is no error.
    for (;;) {
      const ssize_t n = ::read(from.fd, buffer, sizeof buffer);
      if (n > 0) {
        if (from_client) count_needles(c, buffer, static_cast<std::size_t>(n));
        auto due = Clock::now() + delay;
        // Later chunks need no extra time, as they queue behind this one: with a delay of 30 ms
        // and 60 ms extra, the first is due at 90 ms, and one read at 5 ms, due at 35, still waits
        // for it.
        if (from_client && !c.client_spoke) due += std::chrono::milliseconds(handshake_ms.load());
        if (from_client) c.client_spoke = true;
        to.out.push_back({due, std::string(buffer, static_cast<std::size_t>(n))});
        sync::Lock lock(mu);
        if (from_client) {
          counts.bytes_up += static_cast<std::uint64_t>(n);
          // Client, client, target, client makes two round trips: the flag starts false, so the
          // first bytes count, and only bytes from the target clear it.
          if (!c.client_spoke_last) ++counts.round_trips;
          c.client_spoke_last = true;
        } else {
          counts.bytes_down += static_cast<std::uint64_t>(n);
          c.client_spoke_last = false;
        }
        continue;
      }
      if (n == 0) {
        from.read_done = true;
        return;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) c.broken = true;
      return;
    }
  }

  // Writes the chunks of `to` whose time has come; passes an end of file on
  // once `from` sent one and everything before it is out.
  void write_side(Connection& c, End& to, const End& from, Clock::time_point now) {
    // Only the front is looked at, so bytes keep their order even when a later chunk is due
    // sooner.
    while (!to.out.empty() && to.out.front().due <= now) {
      Chunk& chunk = to.out.front();
      // MSG_NOSIGNAL turns a write to a closed peer into an error return; SIGPIPE would by default
      // end the test process.
      const ssize_t n = ::send(to.fd, chunk.bytes.data() + chunk.written,
                               chunk.bytes.size() - chunk.written, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) c.broken = true;
        return;
      }
      chunk.written += static_cast<std::size_t>(n);
      // The socket took only part, 40000 of 65536 bytes say; the rest waits for the next turn.
      if (chunk.written < chunk.bytes.size()) return;
      to.out.pop_front();
    }
    // Closes only the writing half, so the other direction can still deliver an answer, and does
    // so once.
    if (to.out.empty() && from.read_done && !to.write_shut) {
      ::shutdown(to.fd, SHUT_WR);
      to.write_shut = true;
    }
  }

  static bool finished(const Connection& c) {
    // An end of file from one side alone is not enough: both must have sent one and both queues
    // must be empty, unless the connection broke.
    return c.broken || (c.client.read_done && c.target.read_done && c.client.out.empty() &&
                        c.target.out.empty());
  }

  void close_connection(std::list<Connection>::iterator it) {
    ::close(it->client.fd);
    // A forgotten connection has its target closed already.
    if (it->target.fd >= 0) ::close(it->target.fd);
    connections.erase(it);
    open.fetch_sub(1);
  }

  void run() {
    std::vector<pollfd> fds;
    std::vector<Connection*> owners;
    while (!stopping.load()) {
      // Requests are served before the poll list is built, so its entries match the connections
      // that remain.
      drop_if_asked();
      forget_if_asked();
      const auto now = Clock::now();
      // Upper bound on a turn's wait, shortened below to the nearest due chunk.
      int timeout_ms = 200;
      fds.clear();
      owners.clear();
      fds.push_back({listen_fd, POLLIN, 0});
      fds.push_back({wake[0], POLLIN, 0});
      for (Connection& c : connections) {
        for (End* end : {&c.client, &c.target}) {
          short events = end->read_done || end->fd < 0 ? 0 : POLLIN;
          if (!end->out.empty()) {
            const auto due = end->out.front().due;
            if (due <= now) {
              events |= POLLOUT;
            } else {
              // Rounded up: 0.4 ms left becomes 1. Rounded down it would be 0, and the loop would
              // spin until the chunk is due.
              const auto wait =
                  std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
              timeout_ms = std::min<int>(timeout_ms, static_cast<int>(wait));
            }
          }
          // An end with nothing to read nor write is left out of this turn, so a closed
          // peer's hang-up does not wake the loop again and again.
          fds.push_back({events == 0 ? -1 : end->fd, events, 0});
          owners.push_back(&c);
        }
      }
      ::poll(fds.data(), fds.size(), timeout_ms);
      if (fds[1].revents & POLLIN) {
        char sink[64];
        // Empties the pipe, or the next poll would return at once. Several bytes may go together,
        // since the requests themselves are the numbers under `mu`, raised before the byte is
        // written.
        while (::read(wake[0], sink, sizeof sink) > 0) {
        }
      }
      if (fds[0].revents & POLLIN) accept_one_all();
      // Entries 0 and 1 are the listener and the pipe; then come two for each connection, client
      // first, in list order. New connections join the list's end and so have no entries yet.
      std::size_t i = 2;
      for (Connection& c : connections) {
        if (i >= fds.size()) break;  // accepted during this turn
        const short client_events = fds[i].revents;
        const short target_events = fds[i + 1].revents;
        i += 2;
        // Poll reports hang-ups and errors unasked; the read then turns them into an end of file
        // or a broken connection.
        if (client_events & (POLLIN | POLLHUP | POLLERR)) read_side(c, c.client, c.target, true);
        if (target_events & (POLLIN | POLLHUP | POLLERR)) read_side(c, c.target, c.client, false);
      }
      // Taken anew after the reads, so with a delay of zero the bytes just queued are already due
      // and go out in this turn.
      const auto after = Clock::now();
      for (auto it = connections.begin(); it != connections.end();) {
        // There is no target left to write to, and the client must see neither bytes nor an end of
        // file.
        if (!it->forgotten) {
          write_side(*it, it->target, it->client, after);
          write_side(*it, it->client, it->target, after);
        }
        // Taken before the erase, which invalidates only the erased iterator.
        auto next = std::next(it);
        if (finished(*it)) close_connection(it);
        it = next;
      }
    }
    while (!connections.empty()) close_connection(connections.begin());
  }

  void accept_one_all() {
    // The listening socket is non-blocking: take every connection waiting.
    for (std::size_t before = connections.size();;) {
      accept_one();
      // No growth means nothing was waiting or the target could not be reached. In the second case
      // any others still waiting make the next poll return at once.
      if (connections.size() == before) return;
      before = connections.size();
    }
  }

  void forget_if_asked() {
    std::uint64_t asked = 0;
    {
      sync::Lock lock(mu);
      asked = forgets_asked;
      if (asked == forgets_done) return;
    }
    for (Connection& c : connections) {
      if (c.forgotten) continue;
      ::close(c.target.fd);
      c.target.fd = -1;
      // Bytes still on their way are lost in both directions, even those already counted.
      c.target.out.clear();
      c.client.out.clear();
      c.forgotten = true;
    }
    sync::Lock lock(mu);
    forgets_done = asked;
    dropped_cv.notify_all();
  }

  void drop_if_asked() {
    std::uint64_t asked = 0;
    {
      sync::Lock lock(mu);
      asked = drops_asked;
      if (asked == drops_done) return;
    }
    while (!connections.empty()) close_connection(connections.begin());
    sync::Lock lock(mu);
    // Stores the number read before closing, not the current one: a request made meanwhile stays
    // open for the next turn.
    drops_done = asked;
    dropped_cv.notify_all();
  }

  void poke() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake[1], &byte, 1);
  }
};

TcpRelay::TcpRelay(std::string target_host, int target_port, std::chrono::milliseconds delay)
    : impl_(std::make_unique<Impl>()) {
  impl_->host = std::move(target_host);
  impl_->target_port = target_port;
  impl_->delay = delay;
  impl_->listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (impl_->listen_fd < 0) throw std::runtime_error("relay: socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(impl_->listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(impl_->listen_fd, 128) != 0) {
    ::close(impl_->listen_fd);
    throw std::runtime_error("relay: cannot listen on loopback");
  }
  socklen_t len = sizeof addr;
  ::getsockname(impl_->listen_fd, reinterpret_cast<sockaddr*>(&addr), &len);
  impl_->port = ntohs(addr.sin_port);
  if (::pipe2(impl_->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    ::close(impl_->listen_fd);
    throw std::runtime_error("relay: pipe failed");
  }
  // The thread holds a plain pointer to Impl, which stays valid because the destructor joins
  // before impl_ is freed.
  impl_->loop = std::thread([impl = impl_.get()] { impl->run(); });
}

TcpRelay::~TcpRelay() {
  // Set before the poke, so the woken loop sees it. The descriptors are closed only after the
  // join, when the loop no longer polls them.
  impl_->stopping.store(true);
  impl_->poke();
  impl_->loop.join();
  ::close(impl_->listen_fd);
  ::close(impl_->wake[0]);
  ::close(impl_->wake[1]);
}

int TcpRelay::port() const { return impl_->port; }

RelayCounts TcpRelay::counts() const {
  sync::Lock lock(impl_->mu);
  return impl_->counts;
}

void TcpRelay::reset_counts() {
  sync::Lock lock(impl_->mu);
  // Leaves the needles' counts and the number of open connections as they are.
  impl_->counts = {};
}

void TcpRelay::charge_handshakes(std::chrono::milliseconds extra) { impl_->handshake_ms.store(extra.count()); }

int TcpRelay::open_connections() const { return impl_->open.load(); }

void TcpRelay::forget_connections() {
  sync::Lock lock(impl_->mu);
  const std::uint64_t ask = ++impl_->forgets_asked;
  // The loop needs `mu` to see the request and gets it when the wait below releases it.
  impl_->poke();
  while (impl_->forgets_done < ask) impl_->dropped_cv.wait(lock);
}

void TcpRelay::count_sent(std::string needle) {
  sync::Lock lock(impl_->mu);
  impl_->needles.emplace_back(std::move(needle), 0);
}

std::uint64_t TcpRelay::sent(const std::string& needle) const {
  sync::Lock lock(impl_->mu);
  for (const auto& [n, count] : impl_->needles)
    if (n == needle) return count;
  // A needle never registered gives 0, the same as one not yet seen.
  return 0;
}

void TcpRelay::drop_connections() {
  sync::Lock lock(impl_->mu);
  const std::uint64_t ask = ++impl_->drops_asked;
  impl_->poke();
  while (impl_->drops_done < ask) impl_->dropped_cv.wait(lock);
}

}  // namespace halvo::test
