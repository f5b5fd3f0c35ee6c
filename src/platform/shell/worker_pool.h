#pragma once
// A pool of worker threads that starts none before its first task and grows
// on demand up to its maximum. A task goes to a waiting worker, else to a new
// one, else (every worker busy at the maximum) into the queue. When no worker
// is free and the system refuses a new thread, post() fails and the task is
// not run: the caller answers with an error instead of ending the process.
#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/result.h"
#include "support/sync/mutex.h"

namespace halvo::shell {

class WorkerPool {
 public:
  // `name` (at most 15 bytes) is given to each worker thread, as the
  // system's thread lists show it.
  explicit WorkerPool(std::size_t max_threads, std::string name = {});
  // Joins (see join()).
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Fails with "cannot start a worker thread: <reason>" when the task cannot
  // be taken, and with "the worker pool is stopping" after join().
  Status post(std::function<void()> task);

  // Takes no more tasks, runs what is queued and waits for every worker.
  void join();

  // Workers started so far.
  std::size_t threads() const;
  // Workers waiting for a task now.
  std::size_t idle_workers() const;

  // For tests: asked before each new thread; true refuses it as the system
  // does when a thread limit is reached.
  void set_thread_refusal(std::function<bool()> refuse);

 private:
  void work();
  void spin_for_task();

  const std::size_t max_threads_;
  const std::string name_;
  mutable sync::Mutex mutex_;
  sync::CondVar wake_;
  std::deque<std::function<void()>> queue_ HALVO_GUARDED_BY(mutex_);
  std::vector<std::thread> threads_ HALVO_GUARDED_BY(mutex_);
  std::size_t idle_ HALVO_GUARDED_BY(mutex_) = 0;      // waiting for a task: spinning or asleep
  std::size_t spinning_ HALVO_GUARDED_BY(mutex_) = 0;  // of those, still spinning (spin_for_task)
  // Tasks queued, read without the lock by a worker that spins a moment
  // before it sleeps: a call that follows another one finds it awake. A hint:
  // it may lag the queue, never hide a task from the worker that spins.
  std::atomic<std::size_t> queued_{0};
  bool stopping_ HALVO_GUARDED_BY(mutex_) = false;
  std::function<bool()> refuse_ HALVO_GUARDED_BY(mutex_);
};

}  // namespace halvo::shell
