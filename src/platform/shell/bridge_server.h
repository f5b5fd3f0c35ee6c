#pragma once
// The inside of the bridge's server, shared by its watcher (bridge_watcher.cpp)
// and its workers (bridge_worker.cpp); the server's users see bridge.h only.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/shell/bridge.h"
#include "platform/shell/bridge_followers.h"
#include "platform/shell/bridge_io.h"
#include "platform/shell/bridge_outgoing.h"
#include "platform/shell/request_budget.h"
#include "platform/shell/worker_pool.h"
#include "support/sync/mutex.h"

namespace halvo::shell::bridge {
namespace detail {

inline json::Value failure(std::string text) { return {{"ok", false}, {"error", std::move(text)}}; }

// How long a refused connection is kept for its peer to read the answer,
// after the last part it sent. What the peer still sends meanwhile is read
// and dropped (up to a frame's length), so a peer that sends its request
// before it reads is not cut off with a broken pipe.
inline constexpr std::chrono::milliseconds kLinger{1000};
// How long accepting pauses when the system has no memory for a connection.
inline constexpr std::chrono::milliseconds kAcceptPause{50};
// The socket's send buffer for a peer that takes a long reply: each round of
// writing and reading then moves megabytes instead of a few hundred kilobytes
// (as far as the system's limit allows). A peer that does not read keeps the
// default buffer, so what the system holds for it stays small.
inline constexpr int kReaderSendBuffer = 4 << 20;
// What the watcher reads from one connection in one turn, and the
// connections it accepts in one: every other connection ready in the same
// turn is served before the next part.
inline constexpr std::size_t kReadTurn = 256 * 1024;
inline constexpr int kAcceptTurn = 64;
// A connection's room for a request beyond this goes on a blocking worker
// when the request is not served: giving back the pages of 135 MB took the
// watcher 25 ms.
inline constexpr std::size_t kLongRoom = 4u << 20;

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
  // What the request it holds may cost: charged in the request budget while
  // the watcher reads it, then its worker's share until the call has ended
  // (and the payloads made from it, each until it is gone).
  RequestCost cost;
  RequestBudget::Share share;
  std::size_t dropped = 0;  // bytes read and dropped while it is being closed
  Outgoing out;             // the reply being written
  std::size_t unsent = 0;   // of it, counted against the watcher's budget of unsent replies
  AfterServing after = AfterServing::wait;  // what follows once it has left
  bool placed = false;      // it holds a place in work (its worker's while it is served)
  bool reads = false;       // its peer has taken part of a reply the watcher wrote
  // While it follows events.
  std::shared_ptr<FollowerQueue> follower;
  std::uint64_t token = 0;
};


}  // namespace detail

// The server's state, by who owns it: what its start sets up and everyone
// only reads from then on; what the watcher and the workers share, under
// one lock; and the watcher's own. A worker owns nothing here but the
// connection it serves, which is neither the watcher's nor in its lists
// meanwhile.
struct Server::Impl {
  // Set up by start() before the watcher runs, then only read. close_down()
  // closes the listening socket once the watcher has ended.
  fs::path socket;
  // The socket file this server bound (st_dev, st_ino): close-down removes the path only while it
  // still names that file, not one a later instance put there.
  dev_t socket_dev = 0;
  ino_t socket_ino = 0;
  Dispatcher* dispatcher = nullptr;
  ServerHooks hooks;
  uid_t allowed_uid = 0;
  ServerLimits limits;
  int listen_fd = -1;
  int epoll_fd = -1;
  int wake_fd = -1;  // an eventfd, rung through the doorbell

  // Used by the watcher and the workers alike, each safe from any thread.
  std::unique_ptr<WorkerPool> pool;  // one thread per request in work, started as they come
  // How the workers, the event emitters and the budget's returned shares
  // wake the watcher.
  std::shared_ptr<detail::Doorbell> bell = std::make_shared<detail::Doorbell>();
  // What every request holds; the watcher's, but for the shares it hands over.
  std::unique_ptr<RequestBudget> budget;
  std::atomic<bool> stopping{false};

  // Shared by the watcher and the workers, under its mutex.
  struct Shared {
    sync::Mutex mutex;
    std::set<int> open HALVO_GUARDED_BY(mutex);         // connections on a worker
    std::size_t places HALVO_GUARDED_BY(mutex) = 0;     // places in work taken, at most limits.max_connections
    std::size_t followers HALVO_GUARDED_BY(mutex) = 0;  // connections that follow events (or are being set up to)
    // Connections their workers handed back, for the watcher.
    std::vector<std::pair<std::shared_ptr<detail::BridgeConnection>, detail::AfterServing>> returned
        HALVO_GUARDED_BY(mutex);
  } shared;

  // The watcher's own: its thread, the connections not in work, and the
  // order of their waits (each kind of wait has one length, so the oldest
  // wait ends first).
  struct Watcher {
    std::thread thread;
    std::unordered_map<int, std::shared_ptr<detail::BridgeConnection>> held;
    std::list<int> idle_order;     // no request begun, longest idle first; no time limit
    std::list<int> waiting_order;  // a request begun, by the end of its wait
    std::list<int> closing_order, writing_order;
    std::size_t unsent_bytes = 0;  // of replies not yet taken, all writing connections together
    std::optional<detail::Clock::time_point> accept_paused_until;
    int spare_fd = -1;  // held for the moment every descriptor is taken
    std::unique_ptr<char[]> chunk = std::make_unique_for_overwrite<char[]>(detail::kReadTurn);
  } watcher;

  ~Impl();

  // Run by the watcher.
  void watch();
  void ready(int fd, std::uint32_t events);
  void accept_all();
  void admit(int fd);
  void hold(const std::shared_ptr<detail::BridgeConnection>& c);
  void watch_for(detail::BridgeConnection& c, std::uint32_t events);
  void wait_for_request(std::shared_ptr<detail::BridgeConnection> c);
  void linger(std::shared_ptr<detail::BridgeConnection> c);
  void refuse(std::shared_ptr<detail::BridgeConnection> c, const std::string& text);
  bool charge_and_wait(std::shared_ptr<detail::BridgeConnection>& c, detail::Clock::time_point now);
  void place(detail::BridgeConnection& c, std::list<int>* order);
  void drop(int fd);
  void let_go_of_request(detail::BridgeConnection& c);
  void read_ready(std::shared_ptr<detail::BridgeConnection> c);
  void drop_some(std::shared_ptr<detail::BridgeConnection> c);
  void write_ready(std::shared_ptr<detail::BridgeConnection> c);
  void begin_writing(std::shared_ptr<detail::BridgeConnection> c, detail::AfterServing after);
  void after_written(std::shared_ptr<detail::BridgeConnection> c, detail::AfterServing after);
  void follow(std::shared_ptr<detail::BridgeConnection> c);
  void pump_follower(std::shared_ptr<detail::BridgeConnection> c);
  void follower_ready(std::shared_ptr<detail::BridgeConnection> c, std::uint32_t events);
  void start_work(std::shared_ptr<detail::BridgeConnection> c) HALVO_EXCLUDES(shared.mutex);
  bool evict_oldest(const std::string& why, int spared = -1);
  bool evict_oldest_writer(int spared);
  void end_expired_waits(detail::Clock::time_point now);
  bool read_what_came(const std::shared_ptr<detail::BridgeConnection>& c);
  int next_wait_ms(detail::Clock::time_point now);
  void take_returned() HALVO_EXCLUDES(shared.mutex);
  void take_rung();
  void pause(std::shared_ptr<detail::BridgeConnection> c);
  void resume_paused();
  std::size_t waiting_connections() const;

  // Run by a worker.
  void work(const std::shared_ptr<detail::BridgeConnection>& c);
  detail::AfterServing serve_guarded(detail::BridgeConnection& c);
  detail::AfterServing serve(detail::BridgeConnection& c);
  std::optional<detail::AfterServing> take_what_follows(detail::BridgeConnection& c);
  detail::AfterServing start_following(detail::BridgeConnection& c) HALVO_EXCLUDES(shared.mutex);
  void give_back(const std::shared_ptr<detail::BridgeConnection>& c, detail::AfterServing after) HALVO_EXCLUDES(shared.mutex);
  detail::Outgoing handle(Request&& request, const RequestBudget::Share& share);
  detail::Outgoing invoke(Request&& request, const RequestBudget::Share& share);

  // Run by either.
  void release(detail::BridgeConnection& c) HALVO_EXCLUDES(shared.mutex);
  bool take_place(detail::BridgeConnection& c) HALVO_EXCLUDES(shared.mutex);
  void leave_place(detail::BridgeConnection& c) HALVO_EXCLUDES(shared.mutex);
  std::string too_many_text() const;
};

}  // namespace halvo::shell::bridge
