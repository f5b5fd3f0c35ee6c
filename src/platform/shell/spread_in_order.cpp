#include "platform/shell/spread_in_order.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>

#include "platform/shell/runtime.h"

namespace halvo::shell {
namespace {

// Shared by the caller and its helpers; kept alive by the helpers that start late. The
// caller and the helpers meet only through atomics: an item's hand-over costs no lock.
struct InOrderState {
  std::size_t count = 0;
  std::size_t ahead = 0;
  const std::function<void(std::size_t)>* make = nullptr;  // valid while the call waits
  std::atomic<std::size_t> next{0};   // the next item to make
  std::atomic<std::size_t> taken{0};  // items taken up so far
  std::atomic<bool> closed{false};    // the caller is done: nothing more is made
  std::atomic<std::uint32_t> moves{0};  // bumped when taken or closed changes, for waiting helpers
  std::atomic<std::size_t> active{0};   // helpers inside help()
  std::unique_ptr<std::atomic<std::uint8_t>[]> made;
  std::unique_ptr<std::exception_ptr[]> errors;

  // Claims the next item unless it lies beyond the window or past the end.
  bool claim(std::size_t& item) {
    std::size_t j = next.load();
    while (j < count && j < taken.load() + ahead) {
      if (next.compare_exchange_weak(j, j + 1)) {
        item = j;
        return true;
      }
    }
    return false;
  }

  void make_item(std::size_t i) {
    try {
      (*make)(i);
    } catch (...) {
      errors[i] = std::current_exception();
    }
    made[i].store(1);
    made[i].notify_all();
  }
};

void help(InOrderState& s) {
  s.active.fetch_add(1);
  while (!s.closed.load() && s.next.load() < s.count) {
    const std::uint32_t seen = s.moves.load();
    std::size_t item = 0;
    if (s.claim(item)) {
      s.make_item(item);
    } else if (!s.closed.load() && s.next.load() < s.count) {
      s.moves.wait(seen);  // the window is full: until the caller takes up an item
    }
  }
  s.active.fetch_sub(1);
  s.active.notify_all();
}

}  // namespace

void spread_in_order(std::size_t count, const std::function<void(std::size_t)>& make,
                     const std::function<bool(std::size_t)>& take, InOrderOptions options) {
  if (count == 0) return;
  std::size_t helpers = options.helpers;
  if (helpers == 0) helpers = std::max(1u, std::thread::hardware_concurrency()) - 1;
  helpers = std::min(helpers, count - 1);
  auto state = std::make_shared<InOrderState>();
  InOrderState& s = *state;
  s.count = count;
  s.ahead = std::max<std::size_t>(1, options.ahead ? options.ahead : 8 * std::max<std::size_t>(1, helpers));
  s.make = &make;
  s.made = std::make_unique<std::atomic<std::uint8_t>[]>(count);
  s.errors = std::make_unique<std::exception_ptr[]>(count);
  for (std::size_t k = 0; k < helpers; ++k) spawn_blocking([state] { help(*state); });

  std::exception_ptr error;
  for (std::size_t i = 0; i < count; ++i) {
    // Until item i is made, the caller makes items itself, or waits for the helper at it.
    while (!s.made[i].load()) {
      std::size_t item = 0;
      if (s.claim(item)) s.make_item(item);
      else s.made[i].wait(0);
    }
    if (s.errors[i]) {
      error = s.errors[i];
      break;
    }
    bool go_on = false;
    try {
      go_on = take(i);
    } catch (...) {
      error = std::current_exception();
    }
    s.taken.store(i + 1);
    s.moves.fetch_add(1);
    s.moves.notify_all();
    if (!go_on) break;
  }
  s.closed.store(true);
  s.moves.fetch_add(1);
  s.moves.notify_all();
  for (std::size_t n; (n = s.active.load()) != 0;) s.active.wait(n);
  if (error) std::rethrow_exception(error);
}

}  // namespace halvo::shell
