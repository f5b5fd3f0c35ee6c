#include "platform/shell/worker_pool.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "platform/shell/brief_spin.h"
#include "support/sync/mutex.h"

namespace halvo::shell {

WorkerPool::WorkerPool(std::size_t max_threads, std::string name)
    : max_threads_(std::max<std::size_t>(1, max_threads)), name_(std::move(name)) {}

WorkerPool::~WorkerPool() { join(); }

void WorkerPool::set_thread_refusal(std::function<bool()> refuse) {
  sync::Lock lock(mutex_);
  refuse_ = std::move(refuse);
}

std::size_t WorkerPool::idle_workers() const {
  sync::Lock lock(mutex_);
  return idle_;
}

std::size_t WorkerPool::threads() const {
  sync::Lock lock(mutex_);
  return threads_.size();
}

Status WorkerPool::post(std::function<void()> task) {
  sync::Lock lock(mutex_);
  if (stopping_) return fail("the worker pool is stopping");
  queue_.push_back(std::move(task));
  const std::size_t queued = queue_.size();
  // A spinning worker sees the task by itself, once the lock it will take is
  // free; a sleeping one is woken; every waiting worker takes one of the tasks
  // queued.
  if (spinning_ >= queued) {
    lock.unlock();
    queued_.store(queued, std::memory_order_release);
    return {};
  }
  queued_.store(queued, std::memory_order_release);
  if (idle_ >= queue_.size()) {
    lock.unlock();
    wake_.notify_one();
    return {};
  }
  if (threads_.size() >= max_threads_) return {};  // a busy worker takes it next
  // Started under the lock: the new worker takes the queued task once it is in.
  std::string reason;
  try {
    if (refuse_ && refuse_())
      reason = std::make_error_code(std::errc::resource_unavailable_try_again).message();
    else {
      threads_.emplace_back([this] { work(); });
      // Named by its maker while the lock holds the task back: a thread
      // inherits its maker's name, and a task taken by another worker could
      // be done before the new one had renamed itself.
      if (!name_.empty()) pthread_setname_np(threads_.back().native_handle(), name_.substr(0, 15).c_str());
    }
  } catch (const std::system_error& e) {
    reason = e.code().message();
  } catch (const std::exception& e) {
    reason = e.what();
  }
  if (reason.empty()) return {};
  // Nobody has taken it: no worker was waiting and the lock was held. What
  // it holds goes after the lock (a payload to let go may be long).
  auto refused = std::move(queue_.back());
  queue_.pop_back();
  queued_.store(queue_.size(), std::memory_order_release);
  lock.unlock();
  refused = nullptr;
  // Queued behind busy workers it could wait for as long as they run (an idle
  // connection holds its worker for a minute): the caller answers now instead.
  return fail(fmt::format("cannot start a worker thread: {}", reason));
}

void WorkerPool::work() {
  sync::Lock lock(mutex_);
  for (;;) {
    if (queue_.empty() && !stopping_) {
      // Counted as waiting while it spins, so a task posted now is its own,
      // and as spinning, so nobody wakes a sleeper for it.
      ++idle_;
      ++spinning_;
      lock.unlock();
      spin_for_task();
      lock.lock();
      --spinning_;
      while (queue_.empty() && !stopping_) wake_.wait(lock);
      --idle_;
    }
    if (queue_.empty()) return;  // stopping, nothing left
    auto task = std::move(queue_.front());
    queue_.pop_front();
    queued_.store(queue_.size(), std::memory_order_release);
    lock.unlock();
    task();
    task = nullptr;  // whatever it holds is released outside the lock
    lock.lock();
  }
}

void WorkerPool::spin_for_task() {
  // About 50 µs: far less than a task's own work, far more than the time a
  // caller takes to post its next one.
  spin_until([this] { return queued_.load(std::memory_order_acquire) != 0; }, std::chrono::microseconds(50));
}

void WorkerPool::join() {
  std::vector<std::thread> workers;
  {
    sync::Lock lock(mutex_);
    stopping_ = true;
    workers.swap(threads_);
  }
  wake_.notify_all();
  for (auto& t : workers)
    if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
    else if (t.joinable()) t.detach();
}

}  // namespace halvo::shell
