#pragma once
// The bridge's event followers as the emitting threads see them: each
// follower's queue of frames, and the doorbell through which a queue with
// something new tells the watcher. Emitting appends and rings; it never
// waits on a socket.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvo::shell::bridge::detail {

class FollowerQueue;

// How event followers with something new to send tell the watcher (the
// queue is named here and the watcher woken), and how a share of the request
// budget that returns wakes it. An emitter may still hold a queue, and a
// payload a share, after the server has gone; its ring then reaches nobody.
struct Doorbell {
  std::mutex mutex;
  std::vector<std::weak_ptr<FollowerQueue>> rung;
  int wake_fd = -1;  // the watcher's; -1 once the server has stopped

  void ring(std::weak_ptr<FollowerQueue> queue) {
    std::lock_guard lock(mutex);
    if (wake_fd < 0) return;
    rung.push_back(std::move(queue));
    std::uint64_t one = 1;
    (void)!::write(wake_fd, &one, sizeof one);
  }
  void wake() {
    std::lock_guard lock(mutex);
    if (wake_fd < 0) return;
    std::uint64_t one = 1;
    (void)!::write(wake_fd, &one, sizeof one);
  }
  std::vector<std::weak_ptr<FollowerQueue>> take() {
    std::lock_guard lock(mutex);
    return std::exchange(rung, {});
  }
  void silence() {
    std::lock_guard lock(mutex);
    wake_fd = -1;
    rung.clear();
  }
};

// The events waiting for one follower. The emitting thread only appends
// (never waits on the socket) and rings once until the watcher takes them;
// the watcher writes them out.
class FollowerQueue : public std::enable_shared_from_this<FollowerQueue> {
 public:
  FollowerQueue(std::size_t limit, std::shared_ptr<Doorbell> bell, int fd)
      : fd(fd), limit_(limit), bell_(std::move(bell)) {}
  FollowerQueue(const FollowerQueue&) = delete;
  FollowerQueue& operator=(const FollowerQueue&) = delete;

  const int fd;  // the follower's connection

  void push(std::string frame) {
    bool ring = false;
    {
      std::lock_guard lock(mutex_);
      if (dropped_) return;
      if (pending_.size() + unsent_ + frame.size() > limit_) {
        dropped_ = true;
        pending_.clear();
        pending_.shrink_to_fit();
      } else {
        pending_ += frame;
      }
      ring = !rung_;
      rung_ = true;
    }
    if (ring) bell_->ring(weak_from_this());
  }
  // What waits, handed over; none once the follower was dropped.
  std::optional<std::string> take() {
    std::lock_guard lock(mutex_);
    rung_ = false;
    if (dropped_) return std::nullopt;
    return std::exchange(pending_, {});
  }
  // What the watcher still holds of frames taken before, counted in the limit.
  void set_unsent(std::size_t unsent) {
    std::lock_guard lock(mutex_);
    unsent_ = unsent;
  }

 private:
  std::size_t limit_;
  std::shared_ptr<Doorbell> bell_;
  std::mutex mutex_;
  std::string pending_;
  std::size_t unsent_ = 0;
  bool dropped_ = false;
  bool rung_ = false;
};

}  // namespace halvo::shell::bridge::detail
