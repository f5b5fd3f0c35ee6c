#pragma once
// Room for one frame whose size is known before it arrives: taken once, at
// its size, and left untouched until the socket's bytes are received into it
// (no page is written twice, none is zeroed by a copy).
#include <cstddef>

namespace halvo::shell::bridge {

class FrameBuffer {
 public:
  FrameBuffer() = default;
  ~FrameBuffer();
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;

  // Room for exactly `size` bytes (what was held before is let go); false
  // when no memory could be had for them.
  bool take(std::size_t size);

  char* data() { return base_; }
  std::size_t size() const { return size_; }

 private:
  char* base_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace halvo::shell::bridge
