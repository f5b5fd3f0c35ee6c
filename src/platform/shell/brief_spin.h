#pragma once
// Waiting a moment for another thread. A thread that sleeps and is woken
// costs a futex wake and a reschedule, several microseconds on a virtual
// machine, and so does every sched_yield. Short calls hand their task and
// their answer over within a microsecond or two, so the thread on the other
// end first polls a flag with the processor's pause hint, without a system
// call; past that it yields between looks, so that on a busy machine the
// thread it waits for gets the processor, and past `limit` it gives up (the
// caller then sleeps).
#include <algorithm>
#include <chrono>
#include <thread>

namespace halvo::shell {

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield" ::: "memory");
#endif
}

// True once `ready()` is; false when `limit` has passed first.
template <typename Ready>
bool spin_until(Ready ready, std::chrono::microseconds limit) {
  constexpr auto kPausing = std::chrono::microseconds(2);
  const auto start = std::chrono::steady_clock::now();
  const auto pausing_until = start + std::min(kPausing, limit), until = start + limit;
  for (unsigned i = 1;; ++i) {
    if (ready()) return true;
    cpu_relax();
    // The clock every 16 rounds: a few hundred nanoseconds between looks.
    if (i % 16 == 0 && std::chrono::steady_clock::now() >= pausing_until) break;
  }
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace halvo::shell
