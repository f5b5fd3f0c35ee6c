#pragma once
// The memory that the bridge's requests may hold, all connections together,
// as RequestCost estimates it as their bytes arrive. A request is in line
// here from its first byte (or from the first time it finds no room) until it
// is whole; then its charge is handed over to a share that its worker, and
// the payload made from it, hold until the call has ended and the payload is
// gone. The watcher asks here, for each connection it reads:
//
// Who may read, and how much (room for the next part, each byte weighed at
// its worst):
//   - any request, within what the budget has left;
//   - the oldest in line, within what the requests in work leave (the others
//     in line do not count against it), and without bound while none is in
//     work: one request in line always goes on;
//   - a small one (its charge under kSmallRequest), within a reserve that
//     only small ones take from: calls of the usual size do not wait for
//     long ones, and long ones do not spend the reserve beyond their start.
// Who waits: a request that has no room, unread, until shares return and it
// has room again (may_go_on, oldest first).
// Who is refused, and why (refusal_text):
//   - one that alone would take more than the budget (too_large);
//   - one not whole `whole_within` after its first byte, whether it was read
//     or waited meanwhile: a request that holds budget cannot keep it by
//     trickling (not_whole);
//   - one that has waited for room `room_within` (no_room).
//
// A request is named by its connection (`who`, unique among those in line).
// Everything but held() and the shares belongs to one thread, the watcher's;
// shares return from any thread.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace halvo::shell::bridge {

class RequestBudget {
 public:
  using Clock = std::chrono::steady_clock;
  // A charge handed over: returned once every holder has let it go.
  using Share = std::shared_ptr<const void>;

  static constexpr std::size_t kSmallRequest = 256 * 1024;
  static constexpr std::size_t kSmallReserve = 64u << 20;
  // What readable() gives when any number of bytes may be read.
  static constexpr std::size_t kAny = static_cast<std::size_t>(-1);

  struct Limits {
    std::size_t bytes;
    std::chrono::milliseconds whole_within, room_within;
  };
  enum class Refusal { too_large, not_whole, no_room };

  // `on_return` is called whenever a share has returned, from the thread
  // that let it go last; it may outlive the budget, with the shares.
  explicit RequestBudget(Limits limits, std::function<void()> on_return = {});
  RequestBudget(const RequestBudget&) = delete;
  RequestBudget& operator=(const RequestBudget&) = delete;

  // Bytes `who` may read now (kAny: as many as it likes); 0: it must wait.
  // One not in line is counted as the next to join it, with nothing charged.
  std::size_t readable(int who) const;
  // `who` joins the line, behind every request in it (none when it is in it).
  void begin(int who);
  bool in_line(int who) const;
  // What `who` may cost so far, its bytes having arrived at `now`; the first
  // charge above none starts its bound. too_large when it alone passes the budget.
  std::optional<Refusal> charge(int who, std::size_t cost, Clock::time_point now);
  // `who`, in line, finds no room and waits from `now`.
  void wait(int who, Clock::time_point now);
  bool waiting(int who) const;
  std::size_t waiters() const { return waiters_.size(); }
  // The waiters that have room again, oldest first: they wait no longer.
  std::vector<int> may_go_on();
  // The newest waiter but `spared`.
  std::optional<int> newest_waiter(int spared) const;
  // `who` is whole: it leaves the line, and its charge goes to the share.
  Share hand_over(int who);
  // `who` is refused or gone: it leaves the line, and its charge returns.
  void end(int who);

  // The request whose bound has passed first, by `now`, and why.
  std::optional<std::pair<int, Refusal>> overdue(Clock::time_point now) const;
  // When the first bound passes.
  std::optional<Clock::time_point> next_bound() const;
  std::string refusal_text(Refusal why) const;

  // What all requests hold now, in line and in work (any thread).
  std::size_t held() const;
  const Limits& limits() const { return limits_; }

 private:
  struct InWork;
  struct HandedOver;
  struct Request {
    std::uint64_t age = 0;
    std::size_t charge = 0;
    std::optional<Clock::time_point> first_byte, waits_since;
    std::list<int>::iterator by_first_byte, in_waiters;
  };
  void set_charge(Request& r, std::size_t charge);
  void leave(int who);

  Limits limits_;
  std::shared_ptr<InWork> in_work_;
  std::unordered_map<int, Request> requests_;
  std::map<std::uint64_t, int> line_;  // by age, oldest first
  std::uint64_t next_age_ = 0;
  // Each bound has one length, so the first in each list passes first.
  std::list<int> by_first_byte_, waiters_;
  std::atomic<std::size_t> in_line_bytes_{0};  // written by the watcher, read by held()
  std::size_t in_line_small_ = 0;              // of them, those of small requests
};

}  // namespace halvo::shell::bridge
