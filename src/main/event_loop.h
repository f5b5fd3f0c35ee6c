#pragma once
// The event loop of the process's first thread: second starts, deep links and
// exit requests are posted here and run one at a time, in order.
#include <deque>
#include <functional>

#include "support/sync/mutex.h"

namespace halvo::app {

class EventLoop {
 public:
  void post(std::function<void()> task);
  // Runs posted tasks until the process ends.
  [[noreturn]] void run();
  // Runs the tasks posted so far (tests).
  void run_pending();

 private:
  sync::Mutex mutex_;
  sync::CondVar ready_;
  std::deque<std::function<void()>> tasks_ HALVO_GUARDED_BY(mutex_);
};

}  // namespace halvo::app
