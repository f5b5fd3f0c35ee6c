#pragma once
// Room for one frame as it arrives from a socket. It starts small and grows as
// the frame does, each time to twice its size, so that a short answer costs a
// short buffer and a long one is moved only a few times (the C library moves a
// large block by remapping its pages, not by copying them).
#include <cstddef>
#include <span>

namespace halvo::shell::bridge {

class FrameBuffer {
 public:
  // Room for up to `limit` bytes.
  explicit FrameBuffer(std::size_t limit) : limit_(limit) {}
  ~FrameBuffer();
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;

  char* data() { return base_; }
  std::size_t size() const { return size_; }
  std::size_t limit() const { return limit_; }

  // Free room after size() for the next read, grown first when little is left;
  // empty once the limit is reached, or when no memory could be had.
  std::span<char> room();
  // `n` bytes of the room now hold data.
  void grow(std::size_t n) { size_ += n; }

 private:
  char* base_ = nullptr;
  std::size_t size_ = 0, capacity_ = 0, limit_ = 0;
};

}  // namespace halvo::shell::bridge
