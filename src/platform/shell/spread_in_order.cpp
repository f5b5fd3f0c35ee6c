#include "platform/shell/spread_in_order.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/shell/runtime.h"

namespace halvo::shell {
namespace {

struct InOrderState {
  std::size_t count = 0;
  std::size_t ahead = 0;
  const std::function<void(std::size_t)>* make = nullptr;  // valid while the call waits
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;   // the next item to make
  std::size_t taken = 0;  // items taken up so far
  std::vector<char> made;
  std::vector<std::exception_ptr> errors;
  std::size_t active = 0;  // helpers at work
  bool closed = false;     // the caller is done: nothing more is made

  bool may_claim() const { return !closed && next < count && next < taken + ahead; }

  // Makes the item `i`; called without the lock, which is held again on return.
  void make_item(std::size_t i, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    std::exception_ptr error;
    try {
      (*make)(i);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    made[i] = 1;
    errors[i] = error;
    changed.notify_all();
  }
};

void help(InOrderState& s) {
  std::unique_lock lock(s.mutex);
  if (s.closed) return;
  ++s.active;
  for (;;) {
    s.changed.wait(lock, [&] { return s.closed || s.next >= s.count || s.may_claim(); });
    if (!s.may_claim()) break;
    s.make_item(s.next++, lock);
  }
  --s.active;
  s.changed.notify_all();
}

}  // namespace

void spread_in_order(std::size_t count, const std::function<void(std::size_t)>& make,
                     const std::function<bool(std::size_t)>& take, InOrderOptions options) {
  if (count == 0) return;
  std::size_t helpers = options.helpers;
  if (helpers == 0) helpers = std::max(1u, std::thread::hardware_concurrency()) - 1;
  helpers = std::min(helpers, count - 1);
  auto state = std::make_shared<InOrderState>();
  state->count = count;
  state->ahead = std::max<std::size_t>(1, options.ahead ? options.ahead : 8 * std::max<std::size_t>(1, helpers));
  state->make = &make;
  state->made.assign(count, 0);
  state->errors.resize(count);
  for (std::size_t k = 0; k < helpers; ++k) spawn_blocking([state] { help(*state); });

  InOrderState& s = *state;
  std::exception_ptr error;
  std::unique_lock lock(s.mutex);
  for (std::size_t i = 0; i < count; ++i) {
    // Until item i is made, the caller makes items itself, or waits for the helper at it.
    while (!s.made[i]) {
      if (s.may_claim()) s.make_item(s.next++, lock);
      else s.changed.wait(lock, [&] { return s.made[i] || s.may_claim(); });
    }
    if (s.errors[i]) {
      error = s.errors[i];
      break;
    }
    lock.unlock();
    bool go_on = false;
    try {
      go_on = take(i);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    s.taken = i + 1;
    s.changed.notify_all();
    if (!go_on) break;
  }
  s.closed = true;
  s.changed.notify_all();
  s.changed.wait(lock, [&] { return s.active == 0; });
  if (error) std::rethrow_exception(error);
}

}  // namespace halvo::shell
