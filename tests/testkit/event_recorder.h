#pragma once
// Records the payloads of the window events of one name while it lives. The
// recorded state is shared with the listener, so an event delivered on another
// thread while the recorder goes away touches nothing that is gone.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/shell/events.h"

namespace halvo::test {

class EventRecorder {
 public:
  explicit EventRecorder(std::string event_name) : state_(std::make_shared<State>()) {
    token_ = shell::subscribe([state = state_, name = std::move(event_name)](const shell::Event& e) {
      if (e.name != name) return;
      std::lock_guard lock(state->mutex);
      state->payloads.push_back(e.payload);
      state->arrived.notify_all();
    });
  }
  ~EventRecorder() { shell::unsubscribe(token_); }
  EventRecorder(const EventRecorder&) = delete;
  EventRecorder& operator=(const EventRecorder&) = delete;

  // The JSON texts recorded so far, in the order they were emitted.
  std::vector<std::string> payloads() const {
    std::lock_guard lock(state_->mutex);
    return state_->payloads;
  }

  // Waits until at least `n` events arrived, but no longer than `bound`;
  // answers what arrived by then.
  std::vector<std::string> wait_for(std::size_t n,
                                    std::chrono::milliseconds bound = std::chrono::seconds(10)) const {
    std::unique_lock lock(state_->mutex);
    state_->arrived.wait_for(lock, bound, [&] { return state_->payloads.size() >= n; });
    return state_->payloads;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> payloads;
  };
  std::shared_ptr<State> state_;
  std::uint64_t token_ = 0;
};

}  // namespace halvo::test
