#include "platform/memory/huge_pages.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace halvo::memory {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// A block the C library maps on its own begins with two words of its head; a request
// asks for one word more than it gets.
constexpr std::size_t kBlockHead = 2 * sizeof(std::size_t);
constexpr std::size_t kBlockCost = 3 * sizeof(std::size_t);

// The whole pages inside [data, data + size) mapped at once; advice only, so a system
// without it, or a buffer under one page, stays as it was.
void populate_for_writing(void* data, std::size_t size) noexcept {
#ifdef MADV_POPULATE_WRITE
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t last = (start + size) & ~(page - 1);
  if (last <= first) return;
  (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace

void prefer_huge_pages(void* data, std::size_t size) noexcept {
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
  if (last <= first) return;
  // Only the whole huge pages inside the buffer: the advice never reaches memory
  // beyond it. A refusal (no huge pages configured) leaves the buffer as it was.
  (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void reserve_for_writing(std::string& text, std::size_t room) {
  if (room < kHugePage) {
    text.reserve(room);
    populate_for_writing(text.data(), room);
    return;
  }
  // The block asked for: the text, its terminating zero and what the library adds.
  const std::size_t block = (room + 1 + kBlockCost + kHugePage - 1) & ~(kHugePage - 1);
  text.reserve(block - kBlockCost - 1);
  const auto start = reinterpret_cast<std::uintptr_t>(text.data());
  if ((start & (kHugePage - 1)) != kBlockHead || text.capacity() + 1 + kBlockCost != block) {
    prefer_huge_pages(text.data(), text.capacity());
    return;
  }
  // The buffer begins a mapping of its own on a huge-page boundary, one head before it,
  // and ends where the mapping ends: all of it may go to huge pages, put in place in one
  // call rather than a fault at a time as the text grows.
  void* mapping = reinterpret_cast<void*>(start - kBlockHead);
  if (::madvise(mapping, block, MADV_HUGEPAGE) == 0) (void)::madvise(mapping, block, MADV_POPULATE_WRITE);
}

}  // namespace halvo::memory
