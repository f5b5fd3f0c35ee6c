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

void spawn(std::function<void()> task) {
  asio::post(shared_runtime(), [task = std::move(task)]() {
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "❌ background task failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "❌ background task failed\n");
    }
  });
}

}  // namespace halvo::shell
