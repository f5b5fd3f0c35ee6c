#include "platform/memory/huge_pages.h"

#include <cstdint>

#include <sys/mman.h>

namespace halvo::memory {

void prefer_huge_pages(void* data, std::size_t size) noexcept {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
  if (last <= first) return;
  // Only the whole huge pages inside the buffer: the advice never reaches memory
  // beyond it. A refusal (no huge pages configured) leaves the buffer as it was.
  (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace halvo::memory
