#pragma once
// The bridge's event followers as the emitting threads see them: each
// follower's queue of frames, and the doorbell through which a queue with
// something new tells the watcher. Emitting appends and rings; it never
// waits on a socket.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/sync/mutex.h"

namespace halvo::shell::bridge::detail {

class FollowerQueue;

// How event followers with something new to send tell the watcher (the
// queue is named here and the watcher woken), and how a share of the request
// budget that returns wakes it. An emitter may still hold a queue, and a
// payload a share, after the server has gone; its ring then reaches nobody.
class Doorbell {
 public:
  // From now on rings reach the watcher through its eventfd.
  void connect(int wake_fd) {
    sync::Lock lock(mutex_);
    wake_fd_ = wake_fd;
  }
  // A follower's queue has something new.
  void ring(std::weak_ptr<FollowerQueue> queue) {
    sync::Lock lock(mutex_);
    if (wake_fd_ < 0) return;
    rung_.push_back(std::move(queue));
    wake_watcher();
  }
  // Anything else the watcher looks at when woken: a connection handed back,
  // a call that ended, room in the budget, the server's stop.
  void wake() {
    sync::Lock lock(mutex_);
    if (wake_fd_ >= 0) wake_watcher();
  }
  // The queues rung since the last take.
  std::vector<std::weak_ptr<FollowerQueue>> take() {
    sync::Lock lock(mutex_);
    return std::exchange(rung_, {});
  }
  // The server has stopped: rings reach nobody.
  void silence() {
    sync::Lock lock(mutex_);
    wake_fd_ = -1;
    rung_.clear();
  }

 private:
  void wake_watcher() HALVO_REQUIRES(mutex_) {
    std::uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
  }

  sync::Mutex mutex_;
  std::vector<std::weak_ptr<FollowerQueue>> rung_ HALVO_GUARDED_BY(mutex_);
  int wake_fd_ HALVO_GUARDED_BY(mutex_) = -1;  // the watcher's; -1 before it runs and once the server has stopped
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
      sync::Lock lock(mutex_);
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
    sync::Lock lock(mutex_);
    rung_ = false;
    if (dropped_) return std::nullopt;
    return std::exchange(pending_, {});
  }
  // What the watcher still holds of frames taken before, counted in the limit.
  void set_unsent(std::size_t unsent) {
    sync::Lock lock(mutex_);
    unsent_ = unsent;
  }

 private:
  std::size_t limit_;
  std::shared_ptr<Doorbell> bell_;
  sync::Mutex mutex_;
  std::string pending_ HALVO_GUARDED_BY(mutex_);
  std::size_t unsent_ HALVO_GUARDED_BY(mutex_) = 0;
  bool dropped_ HALVO_GUARDED_BY(mutex_) = false;
  bool rung_ HALVO_GUARDED_BY(mutex_) = false;
};

}  // namespace halvo::shell::bridge::detail
