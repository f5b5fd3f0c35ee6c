#include "platform/memory/idle_give_back.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "testkit/sanitizer.h"

namespace halvo::memory {
namespace {

using namespace std::chrono_literals;

std::size_t resident_mib() {
  std::ifstream f("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  f >> size >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) >> 20;
}

// A call on a thread of its own (a heap of its own) writes 192 MiB in small blocks
// and frees them, all but a small one after each 256 KiB, which keeps the heap from
// shrinking by itself: the freed pages stay resident until they are given back.
TEST(IdleGiveBackTest, FreedHeapPagesGoBackOnceTheLastCallHasEnded) {
  if (test::kUnderSanitizer)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory its own way; malloc_trim does not reach it";
  give_back_when_idle(50ms);
  const std::size_t before = resident_mib();
  std::size_t held = 0;
  std::vector<void*> pins;
  std::thread([&] {
    const CallInFlight call;
    std::vector<void*> blocks(192 * 64);
    for (std::size_t k = 0; k < blocks.size(); ++k) {
      blocks[k] = std::malloc(16 << 10);
      std::memset(blocks[k], 1, 16 << 10);
      if (k % 16 == 15) pins.push_back(std::malloc(64));
    }

    for (auto* b : blocks) std::free(b);
    held = resident_mib();
  }).join();
  ASSERT_GE(held, before + 150) << "the freed blocks were given back by the allocator itself";
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (resident_mib() > before + 40 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_LE(resident_mib(), before + 40) << "resident " << held << " MiB after the call";
  for (auto* p : pins) std::free(p);
}

}  // namespace
}  // namespace halvo::memory
