#include "platform/shell/frame_buffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace halvo::shell::bridge {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

FrameBuffer::FrameBuffer(std::size_t limit) : limit_(limit) {
  // One huge page more than asked, so that the room can start on a huge
  // page's boundary; pages never touched cost nothing.
  mapped_ = limit + kHugePage;
  void* map = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (map == MAP_FAILED) {
    limit_ = 0;
    return;
  }
  map_ = map;
  auto at = reinterpret_cast<std::uintptr_t>(map);
  base_ = reinterpret_cast<char*>((at + kHugePage - 1) & ~(kHugePage - 1));
  // Only advice: without huge pages the room works the same, page by page.
  (void)::madvise(base_, limit_ & ~(kHugePage - 1), MADV_HUGEPAGE);
}

FrameBuffer::~FrameBuffer() {
  if (map_ != nullptr) ::munmap(map_, mapped_);
}

}  // namespace halvo::shell::bridge
