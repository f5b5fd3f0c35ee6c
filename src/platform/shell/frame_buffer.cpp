#include "platform/shell/frame_buffer.h"

#include <algorithm>
#include <cstdlib>

namespace halvo::shell::bridge {
namespace {

// The first room, and the least a read is offered before the buffer grows.
constexpr std::size_t kFirstRoom = 64 * 1024;
constexpr std::size_t kLeastRead = 16 * 1024;

}  // namespace

FrameBuffer::~FrameBuffer() { std::free(base_); }

std::span<char> FrameBuffer::room() {
  if (capacity_ - size_ < kLeastRead && capacity_ < limit_) {
    const std::size_t want = std::min(limit_, std::max(kFirstRoom, capacity_ * 2));
    if (void* grown = std::realloc(base_, want)) {
      base_ = static_cast<char*>(grown);
      capacity_ = want;
    }
  }
  return {base_ + size_, capacity_ - size_};
}

}  // namespace halvo::shell::bridge
