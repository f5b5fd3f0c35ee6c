#include "platform/shell/frame_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace halvo::shell::bridge {
namespace {

constexpr std::size_t kHugePage = 2u << 20;
// From this size on, a frame's room is a mapping in huge pages.
constexpr std::size_t kMappedFrom = 4u << 20;

}  // namespace

FrameBuffer::~FrameBuffer() { let_go(); }

void FrameBuffer::let_go() {
  if (mapped_)
    ::munmap(mapped_, mapped_size_);
  else
    std::free(data_);
  data_ = nullptr;
  mapped_ = nullptr;
  size_ = mapped_size_ = 0;
}

bool FrameBuffer::take(std::size_t size) {
  let_go();
  if (size >= kMappedFrom && size <= SIZE_MAX - 2 * kHugePage) {
    // One huge page more than needed, so that the room can start on a huge
    // page's boundary; reserved with the system (a size that no memory can
    // hold is refused here, and the caller says so, rather than faulted in).
    const std::size_t length = (size + 2 * kHugePage - 1) / kHugePage * kHugePage;
    void* m = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m != MAP_FAILED) {
      const auto at = reinterpret_cast<std::uintptr_t>(m);
      const auto aligned = (at + kHugePage - 1) / kHugePage * kHugePage;
      (void)::madvise(reinterpret_cast<void*>(aligned), length - (aligned - at), MADV_HUGEPAGE);
      // Each huge page is faulted in here, by a write of this program: a fault
      // taken inside the socket's receive, page by page, cost several times
      // more (20 to 400 ms for 40 MB against 10 to 40 ms, measured).
      for (std::size_t off = 0; off < size; off += kHugePage) reinterpret_cast<volatile char*>(aligned)[off] = 0;
      mapped_ = m;
      mapped_size_ = length;
      data_ = reinterpret_cast<char*>(aligned);
      size_ = size;
      return true;
    }
    return false;  // the heap would map it alike
  }
  if (size >= kMappedFrom) return false;
  data_ = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
  if (!data_) return false;
  size_ = size;
  return true;
}

}  // namespace halvo::shell::bridge
