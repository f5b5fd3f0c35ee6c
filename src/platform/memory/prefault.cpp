#include "platform/memory/prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace halvo::memory {

void prefault_for_writing(void* data, std::size_t size) noexcept {
#ifdef MADV_POPULATE_WRITE
  static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t last = (start + size) & ~(page - 1);
  if (last <= first) return;
  // Only whole pages inside the buffer, so nothing beyond it is touched.
  (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace halvo::memory
