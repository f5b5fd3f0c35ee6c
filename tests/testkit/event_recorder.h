#pragma once
// Records the payloads of the window events of one name while it lives. The
// recorded state is shared with the listener, so an event delivered on another
// thread while the recorder goes away touches nothing that is gone.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/shell/events.h"
#include "support/sync/mutex.h"

namespace halvo::test {

class EventRecorder {
 public:
  explicit EventRecorder(std::string event_name) : state_(std::make_shared<State>()) {
    token_ = shell::subscribe([state = state_, name = std::move(event_name)](const shell::Event& e) {
      if (e.name != name) return;
      sync::Lock lock(state->mutex);
      state->payloads.push_back(e.payload);
      state->arrived.notify_all();
    });
  }
  ~EventRecorder() { shell::unsubscribe(token_); }
  EventRecorder(const EventRecorder&) = delete;
  EventRecorder& operator=(const EventRecorder&) = delete;

  // The JSON texts recorded so far, in the order they were emitted.
  std::vector<std::string> payloads() const {
    sync::Lock lock(state_->mutex);
    return state_->payloads;
  }

  // Waits until at least `n` events arrived, but no longer than `bound`;
  // answers what arrived by then.
  std::vector<std::string> wait_for(std::size_t n,
                                    std::chrono::milliseconds bound = std::chrono::seconds(10)) const {
    const auto until = std::chrono::steady_clock::now() + bound;
    sync::Lock lock(state_->mutex);
    while (state_->payloads.size() < n)
      if (state_->arrived.wait_until(lock, until) == std::cv_status::timeout) break;
    return state_->payloads;
  }

 private:
  struct State {
    sync::Mutex mutex;
    sync::CondVar arrived;
    std::vector<std::string> payloads HALVO_GUARDED_BY(mutex);
  };
  std::shared_ptr<State> state_;
  std::uint64_t token_ = 0;
};

}  // namespace halvo::test
