#include "main/event_loop.h"
#include "support/sync/mutex.h"

namespace halvo::app {

void EventLoop::post(std::function<void()> task) {
  {
    sync::Lock lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void EventLoop::run() {
  for (;;) {
    std::function<void()> task;
    {
      sync::Lock lock(mutex_);
      while (tasks_.empty()) ready_.wait(lock);
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

void EventLoop::run_pending() {
  std::deque<std::function<void()>> tasks;
  {
    sync::Lock lock(mutex_);
    tasks.swap(tasks_);
  }
  for (auto& t : tasks) t();
}

}  // namespace halvo::app
