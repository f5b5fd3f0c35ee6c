#include "platform/shell/bridge.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <list>
#include <map>
#include <set>
#include <thread>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/memory/idle_give_back.h"
#include "platform/paths/paths.h"
#include "platform/shell/answer_frame.h"
#include "platform/shell/bridge_io.h"
#include "platform/shell/socket_dir.h"
#include "platform/shell/worker_pool.h"
#include "support/text/quoted_start.h"

namespace halvo::shell::bridge {
namespace {

using namespace detail;

json::Value failure(std::string text) { return {{"ok", false}, {"error", std::move(text)}}; }

// How long a refused connection is kept for its peer to read the answer,
// after the last part it sent. What the peer still sends meanwhile is read
// and dropped (up to a frame's length), so a peer that sends its request
// before it reads is not cut off with a broken pipe.
constexpr std::chrono::milliseconds kLinger{1000};
// How long accepting pauses when the system has no memory for a connection.
constexpr std::chrono::milliseconds kAcceptPause{50};
// The socket's send buffer for a peer that takes a long reply: each round of
// writing and reading then moves megabytes instead of a few hundred kilobytes
// (as far as the system's limit allows). A peer that does not read keeps the
// default buffer, so what the system holds for it stays small.
constexpr int kReaderSendBuffer = 4 << 20;
// What the watcher reads from one connection in one turn, and the
// connections it accepts in one: every other connection ready in the same
// turn is served before the next part.
constexpr std::size_t kReadTurn = 256 * 1024;
constexpr int kAcceptTurn = 64;
// A request that has taken less of the budget than this may go on beside the
// long ones when the budget is spent, within a reserve that only such small
// requests take from: calls of the usual size (a kilobyte or two) do not
// wait for long ones, and long ones do not spend the reserve beyond their
// first part.
constexpr std::size_t kSmallRequest = 256 * 1024;
constexpr std::size_t kSmallReserve = 64u << 20;

// A quarter of the descriptors this process may open, the rest left to the
// commands.
std::size_t default_max_waiting() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return 1024;
  return std::max<std::size_t>(16, static_cast<std::size_t>(lim.rlim_cur / 4));
}

}  // namespace

namespace detail {

class FollowerQueue;

// How event followers with something new to send tell the watcher: the queue
// is named here and the watcher woken. An emitter may still hold a queue
// after the server has gone; its ring then reaches nobody.
struct Doorbell {
  std::mutex mutex;
  std::vector<std::weak_ptr<FollowerQueue>> rung;
  int wake_fd = -1;  // the watcher's; -1 once the server has stopped

  void ring(std::weak_ptr<FollowerQueue> queue) {
    std::lock_guard lock(mutex);
    if (wake_fd < 0) return;
    rung.push_back(std::move(queue));
    std::uint64_t one = 1;
    (void)!::write(wake_fd, &one, sizeof one);
  }
  std::vector<std::weak_ptr<FollowerQueue>> take() {
    std::lock_guard lock(mutex);
    return std::exchange(rung, {});
  }
  void silence() {
    std::lock_guard lock(mutex);
    wake_fd = -1;
    rung.clear();
  }
};

// The events waiting for one follower. The emitting thread only appends
// (never waits on the socket) and rings once until the watcher takes them;
// the watcher writes them out.
class FollowerQueue : public std::enable_shared_from_this<FollowerQueue> {
 public:
  FollowerQueue(std::size_t limit, std::shared_ptr<Doorbell> bell, int fd)
      : fd(fd), limit_(limit), bell_(std::move(bell)) {}
  FollowerQueue(const FollowerQueue&) = delete;
  FollowerQueue& operator=(const FollowerQueue&) = delete;

  const int fd;  // the follower's connection

  void push(std::string frame) {
    bool ring = false;
    {
      std::lock_guard lock(mutex_);
      if (dropped_) return;
      if (pending_.size() + unsent_ + frame.size() > limit_) {
        dropped_ = true;
        pending_.clear();
        pending_.shrink_to_fit();
      } else {
        pending_ += frame;
      }
      ring = !rung_;
      rung_ = true;
    }
    if (ring) bell_->ring(weak_from_this());
  }
  // What waits, handed over; none once the follower was dropped.
  std::optional<std::string> take() {
    std::lock_guard lock(mutex_);
    rung_ = false;
    if (dropped_) return std::nullopt;
    return std::exchange(pending_, {});
  }
  // What the watcher still holds of frames taken before, counted in the limit.
  void set_unsent(std::size_t unsent) {
    std::lock_guard lock(mutex_);
    unsent_ = unsent;
  }

 private:
  std::size_t limit_;
  std::shared_ptr<Doorbell> bell_;
  std::mutex mutex_;
  std::string pending_;
  std::size_t unsent_ = 0;
  bool dropped_ = false;
  bool rung_ = false;
};

// A reply on its way out: a head, the answer as its handler made it and a
// tail, written with one gathered write each time the socket takes more.
// Any other reply is its head alone.
struct Outgoing {
  std::string head;
  std::string answer;
  std::string_view tail;
  std::size_t sent = 0;  // bytes of the three written
  // The call counts as in flight until its reply has left: freed memory is
  // not given back while a long answer is still being written.
  std::unique_ptr<memory::CallInFlight> call;
  std::function<void()> then;  // once written whole

  std::size_t total() const { return head.size() + answer.size() + tail.size(); }
  std::size_t left() const { return total() - sent; }
  bool done() const { return sent == total(); }
  void clear() { *this = Outgoing(); }
};

Outgoing frame_reply(const json::Value& frame) {
  Outgoing out;
  out.head = frame_text(frame);
  return out;
}

enum class Sent { all, more, gone };

// Writes what the socket takes now, without waiting: everything it takes,
// or (`once`, for the watcher's turn) one write's worth.
Sent send_some(int fd, Outgoing& out, bool once = false) {
  for (bool wrote = false; !out.done(); wrote = true) {
    if (once && wrote) return Sent::more;
    iovec parts[3];
    int count = 0;
    std::size_t skip = out.sent;
    for (std::string_view piece : {std::string_view(out.head), std::string_view(out.answer), out.tail}) {
      if (skip >= piece.size()) {
        skip -= piece.size();
        continue;
      }
      parts[count].iov_base = const_cast<char*>(piece.data() + skip);
      parts[count].iov_len = piece.size() - skip;
      ++count;
      skip = 0;
    }
    msghdr msg{};
    msg.msg_iov = parts;
    msg.msg_iovlen = static_cast<std::size_t>(count);
    ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return Sent::more;
      return Sent::gone;
    }
    out.sent += static_cast<std::size_t>(n);
  }
  return Sent::all;
}

// The reply has left whole: its call ends, and what waited for that runs.
void finish(Outgoing& out) {
  auto then = std::move(out.then);
  out.clear();
  if (then) then();
}

// What a connection does once its reply has left.
enum class AfterServing {
  wait,    // for the next request, in the watcher
  linger,  // an error answer was written: the peer reads it, then the connection ends
  follow,  // follows the events, in the watcher
  close,
};

// A connection and the bytes it sent that were not yet served. It is held
// by the watcher while it waits for a whole request (or for room to read
// more of it), while its reply is written, while it follows events (or,
// refused, while its peer reads the answer and goes), and by one worker
// while its request is served.
struct BridgeConnection {
  explicit BridgeConnection(int f, std::size_t max_frame) : fd(f), reader(max_frame) {}
  int fd;
  FrameReader reader;
  // waiting: for a (whole) request; paused: its request waits for room in
  // the budget, unread.
  enum class State { waiting, paused, closing, writing, following } state = State::waiting;
  Clock::time_point until;  // the end of the current wait
  // Its place in the watcher's order of waits, while it waits there.
  std::list<int>* order = nullptr;
  std::list<int>::iterator place;
  // The request it holds: what it may cost, and of that what is counted
  // against the budget (by the watcher while the request is read, by its
  // worker until its call ends).
  RequestCost cost;
  std::size_t charge = 0;
  // Its place among the unfinished requests, oldest first, while it holds one in the watcher.
  std::optional<std::uint64_t> age;
  std::size_t dropped = 0;  // bytes read and dropped while it is being closed
  Outgoing out;             // the reply being written
  std::size_t unsent = 0;   // of it, counted against the watcher's budget of unsent replies
  AfterServing after = AfterServing::wait;  // what follows once it has left
  bool reads = false;       // its peer has taken part of a reply the watcher wrote
  // While it follows events.
  std::shared_ptr<FollowerQueue> follower;
  std::uint64_t token = 0;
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
  int wake_fd = -1;   // an eventfd: a connection was handed back, a follower has events, a call ended, or the server stops
  int spare_fd = -1;  // held for the moment every descriptor is taken
  std::unique_ptr<WorkerPool> pool;  // one thread per request in work, started as they come
  std::shared_ptr<Doorbell> bell = std::make_shared<Doorbell>();
  std::thread watcher;
  std::mutex mutex;
  std::set<int> open;  // connections in work, each on a worker
  std::size_t followers = 0;  // connections that follow events (or are being set up to)
  std::vector<std::pair<std::shared_ptr<BridgeConnection>, AfterServing>> returned;  // for the watcher
  std::atomic<bool> stopping{false};
  // The request budget: what every request holds, and of that what requests
  // in work hold (their workers give it back).
  std::atomic<std::size_t> charged{0};
  std::atomic<std::size_t> charged_in_work{0};
  std::atomic<std::size_t> charged_small{0};  // of it, that of requests smaller than kSmallRequest

  // The watcher's own: connections not in work, and the order of their waits
  // (each kind of wait has one length, so the oldest wait ends first).
  std::unordered_map<int, std::shared_ptr<BridgeConnection>> held;
  std::list<int> idle_order;     // no request begun, longest idle first; no time limit
  std::list<int> waiting_order;  // a request begun, by the end of its wait
  std::list<int> closing_order, writing_order;
  std::map<std::uint64_t, int> unfinished;  // the requests begun and not whole, by age
  std::uint64_t next_age = 0;
  std::size_t paused = 0;
  std::size_t unsent_bytes = 0;  // of replies not yet taken, all writing connections together
  std::optional<Clock::time_point> accept_paused_until;
  std::unique_ptr<char[]> chunk = std::make_unique_for_overwrite<char[]>(kReadTurn);

  ~Impl();
  void watch();
  void ready(int fd, std::uint32_t events);
  void accept_all();
  void admit(int fd);
  void hold(const std::shared_ptr<BridgeConnection>& c);
  void watch_for(BridgeConnection& c, std::uint32_t events);
  void wait_for_request(std::shared_ptr<BridgeConnection> c);
  void linger(std::shared_ptr<BridgeConnection> c);
  void refuse(std::shared_ptr<BridgeConnection> c, const std::string& text);
  void place(BridgeConnection& c, std::list<int>* order);
  void drop(int fd);
  void release(BridgeConnection& c);
  void read_ready(std::shared_ptr<BridgeConnection> c);
  void drop_some(std::shared_ptr<BridgeConnection> c);
  void write_ready(std::shared_ptr<BridgeConnection> c);
  void begin_writing(std::shared_ptr<BridgeConnection> c, AfterServing after);
  void after_written(std::shared_ptr<BridgeConnection> c, AfterServing after);
  void follow(std::shared_ptr<BridgeConnection> c);
  void pump_follower(std::shared_ptr<BridgeConnection> c);
  void follower_ready(std::shared_ptr<BridgeConnection> c, std::uint32_t events);
  void start_work(std::shared_ptr<BridgeConnection> c);
  bool evict_oldest(const std::string& why, int spared = -1);
  bool evict_oldest_writer(int spared);
  void end_expired_waits(Clock::time_point now);
  int next_wait_ms(Clock::time_point now);
  void take_returned();
  void take_rung();
  // The request budget: a connection's share of it is set by whoever holds
  // the connection (the watcher, or its worker as the call ends).
  void set_charge(BridgeConnection& c, std::size_t charge);
  void begin_request(BridgeConnection& c);
  void end_request(BridgeConnection& c);
  std::size_t readable_now(const BridgeConnection& c) const;
  void pause(std::shared_ptr<BridgeConnection> c);
  void resume_paused();
  std::size_t waiting_connections() const;

  void work(const std::shared_ptr<BridgeConnection>& c);
  AfterServing serve_guarded(BridgeConnection& c);
  AfterServing serve(BridgeConnection& c);
  std::optional<AfterServing> take_what_follows(BridgeConnection& c);
  AfterServing start_following(BridgeConnection& c);
  void give_back(const std::shared_ptr<BridgeConnection>& c, AfterServing after);
  Outgoing handle(Request&& request);
  Outgoing invoke(Request&& request);
};

// The watcher: one thread that accepts connections and holds them, without a
// thread each, until a whole request has arrived; then a worker serves it and
// hands its reply back, which the watcher writes as the peer takes it. Event
// followers are the watcher's too. Only requests in work count towards the
// limit of connections served at once, so connections that send nothing (or
// part of a request), that do not read their answer, or that follow events
// keep nobody else out. Those that wait are bounded apart: by their number
// (the one idle longest makes room), their unfinished requests by the
// request budget and the time-out for their next part, their replies not yet
// read by their bytes (the one that has waited longest makes room) and the
// time-out, and followers by their own number. Each turn serves every ready
// connection a bounded part: one read, one write.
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
  for (auto& [fd, c] : held) {
    set_charge(*c, 0);
    release(*c);
    ::close(fd);
  }
  held.clear();
}

void Server::Impl::ready(int fd, std::uint32_t events) {
  auto it = held.find(fd);
  if (it == held.end()) return;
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

std::size_t Server::Impl::waiting_connections() const {
  return idle_order.size() + waiting_order.size() + closing_order.size() + paused;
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
  held.emplace(fd, c);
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
  held.emplace(c->fd, c);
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

void Server::Impl::set_charge(BridgeConnection& c, std::size_t charge) {
  if (charge >= c.charge)
    charged += charge - c.charge;
  else
    charged -= c.charge - charge;
  if (c.charge < kSmallRequest) charged_small -= c.charge;
  if (charge < kSmallRequest) charged_small += charge;
  c.charge = charge;
}

void Server::Impl::begin_request(BridgeConnection& c) {
  c.age = next_age++;
  unfinished.emplace(*c.age, c.fd);
}

// The request is whole, refused or gone (the next oldest may then go on
// beside the others: resume_paused, once the turn is done).
void Server::Impl::end_request(BridgeConnection& c) {
  if (!c.age) return;
  unfinished.erase(*c.age);
  c.age.reset();
}

// How much the connection may read now without passing the budget: what
// every request holds leaves room for the next part, weighed at its worst.
// The oldest unfinished request counts only the requests in work (whose
// calls end and give their room back), not the others that wait, so that one
// of them always goes on; a small one goes on within a reserve of its own.
std::size_t Server::Impl::readable_now(const BridgeConnection& c) const {
  const std::size_t budget = limits.request_budget, total = charged;
  std::size_t room = total < budget ? budget - total : 0;
  const bool oldest = c.age ? unfinished.begin()->first == *c.age : unfinished.empty();
  if (oldest) {
    const std::size_t in_work = charged_in_work;
    // Nothing else to wait for: it goes on until it is whole or too large.
    if (in_work == 0) return kReadTurn;
    const std::size_t used = in_work + c.charge;
    room = std::max(room, used < budget ? budget - used : 0);
  }
  if (c.charge < kSmallRequest) {
    const std::size_t small = charged_small;
    room = std::max(room, std::min(kSmallRequest - c.charge, small < kSmallReserve ? kSmallReserve - small : 0));
  }
  return std::min(kReadTurn, room / RequestCost::kMaxPerByte);
}

// The connection is read no further until calls give room back; meanwhile
// its request is not waited for against the time-out (the wait is ours).
void Server::Impl::pause(std::shared_ptr<BridgeConnection> c) {
  if (!c->age) begin_request(*c);  // in line with the others, even before its first byte
  c->state = BridgeConnection::State::paused;
  ++paused;
  place(*c, nullptr);
  watch_for(*c, 0);  // its end is still reported
}

// Paused connections that have room again go on, oldest first.
void Server::Impl::resume_paused() {
  if (paused == 0) return;
  std::vector<std::shared_ptr<BridgeConnection>> go_on;
  for (const auto& [age, fd] : unfinished) {
    const auto& c = held.at(fd);
    if (c->state == BridgeConnection::State::paused && readable_now(*c) > 0) go_on.push_back(c);
    if (go_on.size() == paused) break;
  }
  const auto now = Clock::now();
  for (const auto& c : go_on) {
    --paused;
    c->state = BridgeConnection::State::waiting;
    watch_for(*c, EPOLLIN | EPOLLRDHUP);
    if (c->reader.pending() == 0) {
      end_request(*c);  // nothing of a request yet: idle again
      place(*c, &idle_order);
    } else {
      c->until = now + limits.idle_timeout;
      place(*c, &waiting_order);
    }
  }
}

// Starts the wait for a whole request, and reads what is there already. What
// came with the last request belongs to the next one, and counts for it.
void Server::Impl::wait_for_request(std::shared_ptr<BridgeConnection> c) {
  c->state = BridgeConnection::State::waiting;
  c->cost.clear();
  if (c->reader.pending() == 0) {
    set_charge(*c, 0);
    place(*c, &idle_order);
  } else {
    c->cost.add(c->reader.held());
    set_charge(*c, c->cost.bytes());
    if (!c->age) begin_request(*c);
    c->until = Clock::now() + limits.idle_timeout;
    place(*c, &waiting_order);
  }
  // Requests that came while the last reply was written are served in turn.
  if (c->reader.holds_line()) {
    start_work(std::move(c));
    return;
  }
  read_ready(std::move(c));
}

void Server::Impl::linger(std::shared_ptr<BridgeConnection> c) {
  ::shutdown(c->fd, SHUT_WR);
  end_request(*c);
  set_charge(*c, 0);
  c->cost.clear();
  c->reader = FrameReader(limits.max_frame);
  if (c->state == BridgeConnection::State::paused) --paused;
  c->state = BridgeConnection::State::closing;
  c->dropped = 0;
  c->until = Clock::now() + kLinger;
  watch_for(*c, EPOLLIN | EPOLLRDHUP);
  place(*c, &closing_order);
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
    std::lock_guard lock(mutex);
    --followers;
  }
  if (c.unsent > 0) unsent_bytes -= std::exchange(c.unsent, 0);  // the watcher's only
  c.out.clear();
}

void Server::Impl::drop(int fd) {
  auto it = held.find(fd);
  if (it == held.end()) return;
  auto c = std::move(it->second);
  held.erase(it);
  place(*c, nullptr);
  if (c->state == BridgeConnection::State::paused) --paused;
  set_charge(*c, 0);
  end_request(*c);
  release(*c);
  ::close(fd);  // leaves the watched set with it
}

// One part of a request, as far as the budget leaves room for it.
void Server::Impl::read_ready(std::shared_ptr<BridgeConnection> c) {
  const std::size_t room = readable_now(*c);
  if (room == 0) {
    pause(std::move(c));
    return;
  }
  ssize_t n = ::recv(c->fd, chunk.get(), room, MSG_DONTWAIT);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;  // asked again next turn
  if (n <= 0) {
    drop(c->fd);
    return;
  }
  const std::string_view piece(chunk.get(), static_cast<std::size_t>(n));
  if (!c->age) begin_request(*c);
  c->reader.feed(piece);
  c->cost.add(piece);
  set_charge(*c, c->cost.bytes());
  // The wait for the rest starts again with each part.
  c->until = Clock::now() + limits.idle_timeout;
  place(*c, &waiting_order);
  if (c->charge > limits.request_budget) {
    refuse(std::move(c), fmt::format("request refused: it would take more than the {} bytes of memory that the "
                                     "running instance's requests may hold at once",
                                     limits.request_budget));
    return;
  }
  // A whole request, or one too long to wait for: its worker answers it.
  if (std::memchr(piece.data(), '\n', piece.size()) != nullptr || c->reader.pending() > limits.max_frame)
    start_work(std::move(c));
}

// A refused connection's peer may still be sending: that is read and
// dropped, a part per turn, for a moment after each part, and for no more
// than a frame's length.
void Server::Impl::drop_some(std::shared_ptr<BridgeConnection> c) {
  ssize_t n = ::recv(c->fd, chunk.get(), kReadTurn, MSG_DONTWAIT);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (n <= 0 || (c->dropped += static_cast<std::size_t>(n)) > limits.max_frame) {
    drop(c->fd);
    return;
  }
  c->until = Clock::now() + kLinger;
  place(*c, &closing_order);
}

// Takes over a reply its worker could not write whole: the rest goes out as
// the peer takes it, then `after`.
void Server::Impl::begin_writing(std::shared_ptr<BridgeConnection> c, AfterServing after) {
  c->state = BridgeConnection::State::writing;
  c->after = after;
  c->until = Clock::now() + limits.idle_timeout;
  c->unsent = c->out.left();
  unsent_bytes += c->unsent;
  place(*c, &writing_order);
  watch_for(*c, EPOLLOUT);
  while (unsent_bytes > limits.max_unsent_bytes && evict_oldest_writer(c->fd)) {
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
  unsent_bytes -= written;
  c->unsent -= written;
  if (written > 0) {
    // The wait for a peer that takes its answer starts again with each part it takes.
    c->until = Clock::now() + limits.idle_timeout;
    place(*c, &writing_order);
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
    ssize_t n = ::recv(c->fd, chunk.get(), kReadTurn, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      drop(c->fd);
      return;
    }
  }
  if (events & EPOLLOUT) write_ready(std::move(c));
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
  // Its charge is its worker's from here until the call ends.
  charged_in_work += c->charge;
  end_request(*c);
  auto posted = pool->post([this, c] { work(c); });
  if (posted) return;
  // No thread for it (a thread limit): this connection is refused, the others go on.
  {
    std::lock_guard lock(mutex);
    open.erase(c->fd);
  }
  charged_in_work -= c->charge;
  hold(c);
  if (held.count(c->fd)) {
    refuse(std::move(c), fmt::format("connection refused: the running instance {}", posted.error()));
  } else {
    set_charge(*c, 0);
  }
}

// Ends the oldest wait to make room: a refused connection first, else the
// connection idle longest, else the one that has waited longest for the
// rest of its request, else the last one that waits for room (but not
// `spared`).
bool Server::Impl::evict_oldest(const std::string& why, int spared) {
  if (!closing_order.empty()) {
    drop(closing_order.front());
    return true;
  }
  for (const auto* order : {&idle_order, &waiting_order})
    for (int fd : *order) {
      if (fd == spared) continue;
      write_frame(fd, failure(why), MSG_DONTWAIT);
      drop(fd);
      return true;
    }
  for (auto it = unfinished.rbegin(); it != unfinished.rend(); ++it) {
    const int fd = it->second;
    if (fd == spared || held.at(fd)->state != BridgeConnection::State::paused) continue;
    write_frame(fd, failure(why), MSG_DONTWAIT);
    drop(fd);
    return true;
  }
  return false;
}

// Closes the connection that has waited longest for its peer to take more of
// its reply (but not `spared`): its peer is in the middle of a frame, so it
// hears no reason, only the end.
bool Server::Impl::evict_oldest_writer(int spared) {
  for (int fd : writing_order) {
    if (fd == spared) continue;
    drop(fd);
    return true;
  }
  return false;
}

void Server::Impl::end_expired_waits(Clock::time_point now) {
  while (!closing_order.empty() && held.at(closing_order.front())->until <= now) drop(closing_order.front());
  while (!writing_order.empty() && held.at(writing_order.front())->until <= now) drop(writing_order.front());
  while (!waiting_order.empty()) {
    auto c = held.at(waiting_order.front());
    if (c->until > now) break;
    refuse(std::move(c), fmt::format("connection closed: no more of its request for {} ms", limits.idle_timeout.count()));
  }
}

// Until the first wait ends (or accepting resumes), in whole milliseconds.
int Server::Impl::next_wait_ms(Clock::time_point now) {
  std::optional<Clock::time_point> next = accept_paused_until;
  for (const auto* order : {&closing_order, &waiting_order, &writing_order})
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
    auto it = held.find(queue->fd);
    if (it == held.end() || it->second->follower != queue) continue;  // it has gone since
    pump_follower(it->second);
  }
}

void Server::Impl::work(const std::shared_ptr<BridgeConnection>& c) { give_back(c, serve_guarded(*c)); }

void Server::Impl::give_back(const std::shared_ptr<BridgeConnection>& c, AfterServing after) {
  // Its calls have ended: their room goes back (what follows in its reader
  // is counted again by the watcher).
  charged_in_work -= c->charge;
  set_charge(*c, 0);
  {
    std::lock_guard lock(mutex);
    open.erase(c->fd);
    if (after == AfterServing::close || stopping) {
      // Closed under the lock, so stop() never shuts down a number used again.
      ::close(c->fd);
    } else {
      returned.emplace_back(c, after);
    }
  }
  if (after == AfterServing::close || stopping) release(*c);
  // The watcher takes the connection back, or resumes what waited for room.
  std::uint64_t one = 1;
  (void)!::write(wake_fd, &one, sizeof one);
}

AfterServing Server::Impl::serve_guarded(BridgeConnection& c) {
  std::string why = "internal error of the running instance";
  try {
    return serve(c);
  } catch (const std::exception& e) {
    why = fmt::format("internal error of the running instance: {}", e.what());
  } catch (...) {
  }
  // Nothing of a reply left yet: the peer hears why.
  if (c.out.sent > 0) return AfterServing::close;
  auto call = std::move(c.out.call);
  c.out = frame_reply(failure(std::move(why)));
  c.out.call = std::move(call);
  if (send_some(c.fd, c.out) == Sent::gone) return AfterServing::close;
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

// A follower takes a place among the followers and is subscribed before it
// hears "ok": it misses no event emitted after that.
AfterServing Server::Impl::start_following(BridgeConnection& c) {
  {
    std::lock_guard lock(mutex);
    if (followers >= limits.max_followers) {
      c.out = frame_reply(failure(fmt::format("too many event followers of the running instance (at most {})",
                                              limits.max_followers)));
      return AfterServing::linger;
    }
    ++followers;
  }
  c.follower = std::make_shared<FollowerQueue>(limits.follower_queue_bytes, bell, c.fd);
  c.token = subscribe([queue = c.follower](const Event& e) {
    queue->push(frame_text({{"event", e.name}, {"payload", e.payload}}));
  });
  c.out = frame_reply({{"ok", true}});
  return AfterServing::follow;
}

// Serves the whole requests the connection holds, each reply written as far
// as the socket takes it now; the rest of one is the watcher's to write.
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
    auto call = std::make_unique<memory::CallInFlight>();
    AfterServing after = AfterServing::wait;
    if (!*next) {
      c.out = frame_reply(failure(std::move(next->error())));
      after = AfterServing::linger;
    } else {
      if (hooks.before_request) hooks.before_request();
      std::string text = std::move(**next);
      next.reset();
      auto request = read_request_text(text);
      std::string().swap(text);  // only the request read from it stays for the call
      if (!request) {
        c.out = frame_reply(failure(std::move(request.error())));
      } else if (request->op == Request::Op::events) {
        after = start_following(c);
      } else {
        const bool exits = request->op == Request::Op::exit && hooks.on_exit;
        const int code = request->code;
        c.out = handle(std::move(*request));
        // The application exits once the caller has heard "ok".
        if (exits) c.out.then = [this, code] { hooks.on_exit(code); };
      }
    }
    c.out.call = std::move(call);
    switch (send_some(c.fd, c.out)) {
      case Sent::gone:
        return AfterServing::close;
      case Sent::more:
        return after;  // the watcher writes the rest, then goes on
      case Sent::all:
        finish(c.out);
        break;
    }
    if (after != AfterServing::wait) return after;
  }
}

Outgoing Server::Impl::invoke(Request&& request) {
  // The argument moves on to the call: its tree is never copied.
  Payload payload;
  if (request.bytes)
    payload = Payload::bytes(std::move(*request.bytes));
  else if (request.payload)
    payload = Payload::json(std::move(*request.payload));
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
      answer->give(fail(fmt::format("command {} failed: {}", text::quoted_start(command), e.what())));
    } catch (...) {
      answer->give(fail(fmt::format("command {} failed", text::quoted_start(command))));
    }
  };
  if (hooks.deliver)
    hooks.deliver(std::move(dispatch));
  else
    dispatch();
  auto result = answered.get();
  if (!result) return frame_reply(failure(std::move(result.error())));
  if (limits.check_answers)
    if (auto fault = answer_fault(*result))
      return frame_reply(failure(fmt::format("the answer of command {} is not one line of JSON: {} (it begins {})",
                                             text::quoted_start(request.command), *fault,
                                             json::quote(text::quoted_start(*result, 60)))));
  // The answer goes out as it is, between its head and the closing brace.
  Outgoing out;
  out.head = answer_head(result->size());
  out.answer = std::move(*result);
  out.tail = kAnswerTail;
  return out;
}

Outgoing Server::Impl::handle(Request&& request) {
  switch (request.op) {
    case Request::Op::invoke:
      return invoke(std::move(request));
    case Request::Op::second_start:
      if (hooks.on_second_start) hooks.on_second_start(request.args, request.cwd);
      return frame_reply({{"ok", true}});
    case Request::Op::window: {
      Window* w = dispatcher->app().window(request.label);
      if (!w) return frame_reply(failure("no window " + text::quoted_start(request.label)));
      return frame_reply({{"ok", true},
                          {"window",
                           {{"label", w->label()},
                            {"title", w->title()},
                            {"width", w->width()},
                            {"height", w->height()},
                            {"actions", w->actions()}}}});
    }
    case Request::Op::exit:
      if (!hooks.on_exit) return frame_reply(failure("exit is not available"));
      return frame_reply({{"ok", true}});
    case Request::Op::events:
      break;  // served by start_following()
  }
  return frame_reply(failure("unknown request"));
}

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Server::~Server() { stop(); }

const fs::path& Server::socket_path() const { return impl_->socket; }

std::size_t Server::held_request_bytes() const { return impl_->charged; }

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
  impl->bell->wake_fd = impl->wake_fd;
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
  bell->silence();  // an emitter that still holds a follower's queue rings nobody
  // Handed back after the watcher had ended.
  for (auto& [c, after] : returned) {
    release(*c);
    ::close(c->fd);
  }
  for (int fd : {listen_fd, epoll_fd, wake_fd, spare_fd})
    if (fd >= 0) ::close(fd);
}

}  // namespace halvo::shell::bridge
