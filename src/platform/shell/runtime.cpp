#include "platform/shell/runtime.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <thread>

#include "platform/shell/worker_pool.h"

namespace halvo::shell {
namespace {

// Never destroyed: tasks may still run while the process exits.
WorkerPool& shared_pool() {
  static auto* pool = new WorkerPool(std::max(4u, std::thread::hardware_concurrency() * 2), "runtime");
  return *pool;
}

WorkerPool& blocking_pool() {
  static auto* pool = new WorkerPool(64, "blocking");
  return *pool;
}

Status post_guarded(WorkerPool& pool, std::function<void()> task) {
  return pool.post([task = std::move(task)]() {
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "❌ background task failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "❌ background task failed\n");
    }
  });
}

}  // namespace

Status spawn(std::function<void()> task) { return post_guarded(shared_pool(), std::move(task)); }

Status spawn_blocking(std::function<void()> task) { return post_guarded(blocking_pool(), std::move(task)); }

}  // namespace halvo::shell
