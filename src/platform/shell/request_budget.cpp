#include "platform/shell/request_budget.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/shell/bridge_frame.h"

namespace halvo::shell::bridge {

// The charges handed over, shared with their shares, which may outlive the budget.
struct RequestBudget::InWork {
  std::atomic<std::size_t> bytes{0}, small{0};
  std::function<void()> on_return;
};

// A charge in work: given back as the last holder lets it go.
struct RequestBudget::HandedOver {
  std::shared_ptr<InWork> in_work;
  std::size_t bytes = 0;
  bool small = false;
};

RequestBudget::RequestBudget(Limits limits, std::function<void()> on_return)
    : limits_(limits), in_work_(std::make_shared<InWork>()) {
  in_work_->on_return = std::move(on_return);
}

std::size_t RequestBudget::readable(int who) const {
  auto it = requests_.find(who);
  const std::size_t own = it == requests_.end() ? 0 : it->second.charge;
  const bool oldest = it == requests_.end() ? line_.empty() : line_.begin()->second == who;
  const std::size_t budget = limits_.bytes, in_work = in_work_->bytes.load();
  const std::size_t held = in_line_bytes_.load(std::memory_order_relaxed) + in_work;
  std::size_t room = held < budget ? budget - held : 0;
  if (oldest) {
    // Nothing in work to wait for: it goes on until it is whole or too large.
    if (in_work == 0) return kAny;
    const std::size_t used = in_work + own;
    room = std::max(room, used < budget ? budget - used : 0);
  }
  if (own < kSmallRequest) {
    const std::size_t small = in_line_small_ + in_work_->small.load();
    room = std::max(room, std::min(kSmallRequest - own, small < kSmallReserve ? kSmallReserve - small : 0));
  }
  return room / RequestCost::kMaxPerByte;
}

void RequestBudget::begin(int who) {
  auto [it, added] = requests_.try_emplace(who);
  if (!added) return;
  it->second.age = next_age_++;
  line_.emplace(it->second.age, who);
}

bool RequestBudget::in_line(int who) const { return requests_.contains(who); }

void RequestBudget::set_charge(Request& r, std::size_t charge) {
  in_line_bytes_.store(in_line_bytes_.load(std::memory_order_relaxed) - r.charge + charge, std::memory_order_relaxed);
  if (r.charge < kSmallRequest) in_line_small_ -= r.charge;
  if (charge < kSmallRequest) in_line_small_ += charge;
  r.charge = charge;
}

std::optional<RequestBudget::Refusal> RequestBudget::charge(int who, std::size_t cost, Clock::time_point now) {
  auto& r = requests_.at(who);
  set_charge(r, cost);
  if (cost > 0 && !r.first_byte) {
    r.first_byte = now;
    r.by_first_byte = by_first_byte_.insert(by_first_byte_.end(), who);
  }
  if (cost > limits_.bytes) return Refusal::too_large;
  return std::nullopt;
}

void RequestBudget::wait(int who, Clock::time_point now) {
  auto& r = requests_.at(who);
  if (r.waits_since) return;
  r.waits_since = now;
  r.in_waiters = waiters_.insert(waiters_.end(), who);
}

bool RequestBudget::waiting(int who) const {
  auto it = requests_.find(who);
  return it != requests_.end() && it->second.waits_since.has_value();
}

std::vector<int> RequestBudget::may_go_on() {
  std::vector<int> go_on;
  if (waiters_.empty()) return go_on;
  for (const auto& [age, who] : line_) {
    const auto& r = requests_.at(who);
    if (r.waits_since && readable(who) > 0) go_on.push_back(who);
    if (go_on.size() == waiters_.size()) break;
  }
  for (int who : go_on) {
    auto& r = requests_.at(who);
    waiters_.erase(r.in_waiters);
    r.waits_since.reset();
  }
  return go_on;
}

std::optional<int> RequestBudget::newest_waiter(int spared) const {
  for (auto it = line_.rbegin(); it != line_.rend(); ++it)
    if (it->second != spared && requests_.at(it->second).waits_since) return it->second;
  return std::nullopt;
}

void RequestBudget::leave(int who) {
  auto it = requests_.find(who);
  if (it == requests_.end()) return;
  auto& r = it->second;
  set_charge(r, 0);
  if (r.first_byte) by_first_byte_.erase(r.by_first_byte);
  if (r.waits_since) waiters_.erase(r.in_waiters);
  line_.erase(r.age);
  requests_.erase(it);
}

RequestBudget::Share RequestBudget::hand_over(int who) {
  auto it = requests_.find(who);
  const std::size_t bytes = it == requests_.end() ? 0 : it->second.charge;
  const bool small = bytes < kSmallRequest;
  // In work before it leaves the line: held() never shows it as gone meanwhile.
  in_work_->bytes += bytes;
  if (small) in_work_->small += bytes;
  leave(who);
  auto handed = new HandedOver{in_work_, bytes, small};
  return Share(handed, [](const void* p) {
    std::unique_ptr<const HandedOver> gone(static_cast<const HandedOver*>(p));
    gone->in_work->bytes -= gone->bytes;
    if (gone->small) gone->in_work->small -= gone->bytes;
    if (gone->in_work->on_return) gone->in_work->on_return();
  });
}

void RequestBudget::end(int who) { leave(who); }

std::optional<std::pair<int, RequestBudget::Refusal>> RequestBudget::overdue(Clock::time_point now) const {
  std::optional<std::pair<Clock::time_point, std::pair<int, Refusal>>> first;
  if (!by_first_byte_.empty()) {
    const int who = by_first_byte_.front();
    first.emplace(*requests_.at(who).first_byte + limits_.whole_within, std::pair{who, Refusal::not_whole});
  }
  if (!waiters_.empty()) {
    const int who = waiters_.front();
    const auto until = *requests_.at(who).waits_since + limits_.room_within;
    if (!first || until < first->first) first.emplace(until, std::pair{who, Refusal::no_room});
  }
  if (!first || first->first > now) return std::nullopt;
  return first->second;
}

std::optional<RequestBudget::Clock::time_point> RequestBudget::next_bound() const {
  std::optional<Clock::time_point> next;
  if (!by_first_byte_.empty()) next = *requests_.at(by_first_byte_.front()).first_byte + limits_.whole_within;
  if (!waiters_.empty()) {
    const auto until = *requests_.at(waiters_.front()).waits_since + limits_.room_within;
    if (!next || until < *next) next = until;
  }
  return next;
}

std::string RequestBudget::refusal_text(Refusal why) const {
  switch (why) {
    case Refusal::too_large:
      return fmt::format("request refused: it would take more than the {} bytes of memory that the running "
                         "instance's requests may hold at once",
                         limits_.bytes);
    case Refusal::not_whole:
      return fmt::format("connection closed: its request was not whole {} ms after its first byte",
                         limits_.whole_within.count());
    case Refusal::no_room:
      return fmt::format("request refused: the {} bytes of memory that the running instance's requests may hold "
                         "at once had no room for it within {} ms",
                         limits_.bytes, limits_.room_within.count());
  }
  return "request refused";
}

std::size_t RequestBudget::held() const {
  return in_line_bytes_.load(std::memory_order_relaxed) + in_work_->bytes.load();
}

}  // namespace halvo::shell::bridge
