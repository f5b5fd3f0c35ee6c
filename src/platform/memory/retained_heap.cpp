#include "platform/memory/retained_heap.h"

#include <malloc.h>

#include <algorithm>
#include <thread>

namespace halvo::memory {
namespace {

// Blocks below this come from the heap, so they are reused instead of mapped
// afresh each time (the library's own default moves up to 32 MiB anyway,
// but only after a first such block was freed).
constexpr int kMapAbove = 8 << 20;
// Free memory at the top of a heap kept before any is returned.
constexpr int kKeepFree = 8 << 20;
// Each heap grows by at least this much: a thread's heap otherwise grows a page at a
// time, each step a system call and then a page fault, and steps this large can be
// backed by huge pages.
constexpr int kGrowthStep = 8 << 20;

}  // namespace

void keep_freed_memory() noexcept {
  // Advice to the allocator only: where a value is refused, the defaults stay.
  (void)::mallopt(M_MMAP_THRESHOLD, kMapAbove);
  (void)::mallopt(M_TRIM_THRESHOLD, kKeepFree);
  (void)::mallopt(M_TOP_PAD, kGrowthStep);
  // One heap per core at most, not the library's eight per core: each keeps the free
  // room at its top, which giving memory back (malloc_trim) does not reach in a
  // thread's heap.
  (void)::mallopt(M_ARENA_MAX, static_cast<int>(std::max(2u, std::thread::hardware_concurrency())));
}

}  // namespace halvo::memory
