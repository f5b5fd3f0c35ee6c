#include "platform/shell/spread.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>

#include "platform/shell/runtime.h"
#include "support/sync/mutex.h"

namespace halvo::shell {
namespace {

struct SpreadState {
  std::atomic<std::size_t> next{0};
  std::size_t count = 0;
  const std::function<void(std::size_t)>* work = nullptr;  // valid while the call waits
  sync::Mutex mutex;
  sync::CondVar idle;
  std::size_t active HALVO_GUARDED_BY(mutex) = 0;  // helpers at work
  bool closed HALVO_GUARDED_BY(mutex) = false;     // the caller is done: a helper starting now has nothing to do
  std::exception_ptr error HALVO_GUARDED_BY(mutex);
};

void run_items(SpreadState& s) {
  for (std::size_t i; (i = s.next.fetch_add(1, std::memory_order_relaxed)) < s.count;) {
    try {
      (*s.work)(i);
    } catch (...) {
      sync::Lock lock(s.mutex);
      if (!s.error) s.error = std::current_exception();
    }
  }
}

// Starts `helpers` blocking workers that each run help() unless the caller has closed
// the state by the time the worker is free; the first exception a help() throws is kept.
template <class Help>
void start_helpers(const std::shared_ptr<SpreadState>& state, std::size_t helpers, Help help) {
  for (std::size_t k = 0; k < helpers; ++k) {
    spawn_blocking([state, help] {
      {
        sync::Lock lock(state->mutex);
        if (state->closed) return;
        ++state->active;
      }
      std::exception_ptr thrown;
      try {
        help();
      } catch (...) {
        thrown = std::current_exception();
      }
      {
        sync::Lock lock(state->mutex);
        if (thrown && !state->error) state->error = thrown;
        --state->active;
      }
      state->idle.notify_all();
    });
  }
}

// Closes the state and waits until no helper is inside it.
void close_and_wait(SpreadState& s) {
  sync::Lock lock(s.mutex);
  s.closed = true;
  while (s.active != 0) s.idle.wait(lock);
}

}  // namespace

void spread_over_workers(std::size_t count, const std::function<void(std::size_t)>& work, std::size_t helpers) {
  if (count == 0) return;
  if (helpers == 0) helpers = std::max(1u, std::thread::hardware_concurrency()) - 1;
  helpers = std::min(helpers, count - 1);
  auto state = std::make_shared<SpreadState>();
  state->count = count;
  state->work = &work;
  SpreadState* s = state.get();
  start_helpers(state, helpers, [s] { run_items(*s); });
  run_items(*state);
  close_and_wait(*state);
  sync::Lock lock(state->mutex);
  if (state->error) std::rethrow_exception(state->error);
}

void run_with_helpers(const std::function<void()>& main, const std::function<void()>& help, std::size_t helpers) {
  if (helpers == 0) helpers = std::max(1u, std::thread::hardware_concurrency()) - 1;
  auto state = std::make_shared<SpreadState>();
  const std::function<void()>* work = &help;
  start_helpers(state, helpers, [work] { (*work)(); });
  std::exception_ptr error;
  try {
    main();
  } catch (...) {
    error = std::current_exception();
  }
  close_and_wait(*state);
  if (error) std::rethrow_exception(error);
  sync::Lock lock(state->mutex);
  if (state->error) std::rethrow_exception(state->error);
}

}  // namespace halvo::shell
