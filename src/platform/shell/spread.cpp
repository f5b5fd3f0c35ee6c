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
  std::size_t active GUARDED_BY(mutex) = 0;  // helpers inside run_items
  bool closed GUARDED_BY(mutex) = false;     // the caller is done: a helper starting now has nothing to do
  std::exception_ptr error GUARDED_BY(mutex);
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

}  // namespace

void spread_over_workers(std::size_t count, const std::function<void(std::size_t)>& work, std::size_t helpers) {
  if (count == 0) return;
  if (helpers == 0) helpers = std::max(1u, std::thread::hardware_concurrency()) - 1;
  helpers = std::min(helpers, count - 1);
  auto state = std::make_shared<SpreadState>();
  state->count = count;
  state->work = &work;
  for (std::size_t k = 0; k < helpers; ++k) {
    spawn_blocking([state] {
      {
        sync::Lock lock(state->mutex);
        if (state->closed) return;
        ++state->active;
      }
      run_items(*state);
      {
        sync::Lock lock(state->mutex);
        --state->active;
      }
      state->idle.notify_all();
    });
  }
  run_items(*state);
  sync::Lock lock(state->mutex);
  state->closed = true;
  while (state->active != 0) state->idle.wait(lock);
  if (state->error) std::rethrow_exception(state->error);
}

void run_with_helpers(const std::function<void()>& main, const std::function<void()>& help, std::size_t helpers) {
  if (helpers == 0) helpers = std::max(1u, std::thread::hardware_concurrency()) - 1;
  auto state = std::make_shared<SpreadState>();
  state->count = 0;
  for (std::size_t k = 0; k < helpers; ++k) {
    const std::function<void()>* work = &help;
    spawn_blocking([state, work] {
      {
        sync::Lock lock(state->mutex);
        if (state->closed) return;
        ++state->active;
      }
      std::exception_ptr thrown;
      try {
        (*work)();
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
  std::exception_ptr error;
  try {
    main();
  } catch (...) {
    error = std::current_exception();
  }
  {
    sync::Lock lock(state->mutex);
    state->closed = true;
    while (state->active != 0) state->idle.wait(lock);
    if (!error) error = state->error;  // the caller's own error first
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace halvo::shell
