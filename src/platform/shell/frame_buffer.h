#pragma once
// Room for one long frame as it arrives from a socket: address space for the
// whole limit is set aside at once, so the frame never moves or gets copied
// while it grows, and it is backed by huge pages where the system has them.
// On this kind of machine a fresh 4 KiB page costs as much as a short system
// call; a megabyte answer would otherwise pay for hundreds of them.
#include <cstddef>
#include <span>

namespace halvo::shell::bridge {

class FrameBuffer {
 public:
  // Room for `limit` bytes; usable() is false when the address space could
  // not be had.
  explicit FrameBuffer(std::size_t limit);
  ~FrameBuffer();
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;

  bool usable() const { return base_ != nullptr; }
  char* data() { return base_; }
  std::size_t size() const { return size_; }
  std::size_t limit() const { return limit_; }

  // The free room after size(): empty once the limit is reached.
  std::span<char> room() { return {base_ + size_, limit_ - size_}; }
  // `n` bytes of the room now hold data.
  void grow(std::size_t n) { size_ += n; }

 private:
  void* map_ = nullptr;
  std::size_t mapped_ = 0;
  char* base_ = nullptr;
  std::size_t size_ = 0, limit_ = 0;
};

}  // namespace halvo::shell::bridge
