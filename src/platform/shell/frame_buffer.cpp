#include "platform/shell/frame_buffer.h"

#include <cstdlib>

namespace halvo::shell::bridge {

FrameBuffer::~FrameBuffer() { std::free(base_); }

bool FrameBuffer::take(std::size_t size) {
  std::free(base_);
  size_ = 0;
  base_ = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
  if (!base_) return false;
  size_ = size;
  return true;
}

}  // namespace halvo::shell::bridge
