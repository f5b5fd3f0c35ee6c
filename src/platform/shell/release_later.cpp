#include "platform/shell/release_later.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/shell/runtime.h"

namespace halvo::shell {
namespace {

std::atomic<bool> g_keep{false};

// Never destroyed: what it holds goes with the process.
struct Kept {
  std::mutex mutex;
  std::vector<std::shared_ptr<void>> held;
};
Kept& kept() {
  static auto* k = new Kept;
  return *k;
}

}  // namespace

void keep_released_until_exit(bool keep) { g_keep.store(keep, std::memory_order_relaxed); }

void release_later(std::shared_ptr<void> held) {
  if (!held) return;
  if (g_keep.load(std::memory_order_relaxed)) {
    std::lock_guard lock(kept().mutex);
    kept().held.push_back(std::move(held));
    return;
  }
  // Should no worker take it, the task and what it holds are freed here.
  (void)spawn_blocking([held = std::move(held)]() mutable { held.reset(); });
}

}  // namespace halvo::shell
