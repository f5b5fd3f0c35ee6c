#include "platform/shell/runtime.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <thread>

#include <asio/post.hpp>

namespace halvo::shell {

asio::thread_pool& shared_runtime() {
  // Never destroyed: tasks may still run while the process exits.
  static auto* pool = new asio::thread_pool(std::max(4u, std::thread::hardware_concurrency() * 2));
  return *pool;
}

namespace {

asio::thread_pool& blocking_runtime() {
  static auto* pool = new asio::thread_pool(64);
  return *pool;
}

void post_guarded(asio::thread_pool& pool, std::function<void()> task) {
  asio::post(pool, [task = std::move(task)]() {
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

void spawn(std::function<void()> task) { post_guarded(shared_runtime(), std::move(task)); }

void spawn_blocking(std::function<void()> task) { post_guarded(blocking_runtime(), std::move(task)); }

}  // namespace halvo::shell
