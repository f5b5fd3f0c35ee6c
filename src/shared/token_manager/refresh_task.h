#pragma once
// The handle of one background token refresh running on the shared runtime.
// Cancelling asks the work to stop (through its stop token) and does not wait;
// waiting returns once the work has ended, however it ended.
#include <functional>
#include <memory>
#include <stop_token>

namespace halvo::token_manager {

class RefreshTask {
 public:
  // Starts `work` on the shared runtime. An exception ends the work like a return.
  static RefreshTask start(std::function<void(std::stop_token)> work);

  void cancel() const;
  void wait() const;
  bool finished() const;

 private:
  struct State;
  explicit RefreshTask(std::shared_ptr<State> s) : state_(std::move(s)) {}
  std::shared_ptr<State> state_;
};

}  // namespace halvo::token_manager
