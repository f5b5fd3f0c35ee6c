#pragma once
// Room for one frame whose size is known before it arrives: taken once, at
// its size, and left untouched until the socket's bytes are received into it.
// Room for a long frame is mapped in huge pages where the system has them,
// faulted in before the frame is received: a first touch of each fresh 4 KiB
// page (a fault, a zeroed page) cost more than receiving the bytes into it,
// 150 ms for 40 MB against a few with 2 MiB pages. Room for a short one comes
// from the heap, where a zeroed 2 MiB page would cost more than the frame.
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

  char* data() { return data_; }
  std::size_t size() const { return size_; }

 private:
  void let_go();
  char* data_ = nullptr;
  std::size_t size_ = 0;
  void* mapped_ = nullptr;  // a mapping of its own, when not from the heap
  std::size_t mapped_size_ = 0;
};

}  // namespace halvo::shell::bridge
