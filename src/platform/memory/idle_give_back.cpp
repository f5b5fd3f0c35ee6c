#include "platform/memory/idle_give_back.h"
#include "support/sync/mutex.h"

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <system_error>
#include <thread>

namespace halvo::memory {
namespace {

std::atomic<int> g_running{0};
std::atomic<std::uint64_t> g_ended{0};
std::atomic<bool> g_watching{false};
// Some call ended since the heaps were last given back. The watcher sleeps on
// the condition while it is clear, so only the first call after that wakes it.
std::atomic<bool> g_pending{false};
// Never destroyed: the watcher waits on it until the process ends.
struct Wake {
  sync::Mutex mutex;
  sync::CondVar signal;
};
Wake& wake() {
  static auto* w = new Wake;
  return *w;
}

[[noreturn]] void watch(std::chrono::milliseconds quiet) {
  for (;;) {
    {
      sync::Lock lock(wake().mutex);
      while (!g_pending.load()) wake().signal.wait(lock);
    }
    for (;;) {
      const auto seen = g_ended.load();
      std::this_thread::sleep_for(quiet);
      if (g_running.load() == 0 && g_ended.load() == seen) break;
    }
    g_pending.store(false);
    (void)::malloc_trim(0);
  }
}

}  // namespace

CallInFlight::CallInFlight() noexcept { g_running.fetch_add(1, std::memory_order_relaxed); }

CallInFlight::~CallInFlight() {
  g_ended.fetch_add(1, std::memory_order_relaxed);
  g_running.fetch_sub(1, std::memory_order_release);
  if (!g_watching.load(std::memory_order_relaxed) || g_pending.load(std::memory_order_relaxed)) return;
  if (!g_pending.exchange(true)) {
    sync::Lock lock(wake().mutex);
    wake().signal.notify_one();
  }
}

int calls_in_flight() noexcept { return g_running.load(std::memory_order_acquire); }

void give_back_when_idle(std::chrono::milliseconds quiet) {
  if (g_watching.exchange(true)) return;
  (void)wake();
  try {
    std::thread(watch, quiet).detach();
  } catch (const std::system_error&) {
    g_watching.store(false);  // no thread to spare: the heaps keep what they hold, as before
  }
}

}  // namespace halvo::memory
