#pragma once
// A bounded broadcast channel: every receiver gets, in order, each value sent
// after it subscribed. The channel keeps the last `capacity` values; a
// receiver that falls further behind is told it lagged (and how many values it
// lost) and goes on with the oldest value still kept. When the last sender is
// gone, or a sender closes the channel, receivers drain what is left and are
// then told the channel is closed.
//
//   auto [tx, rx] = EventChannel<int>::open(100);
//   tx.send(1);
//   auto v = rx.recv();          // blocks; 1
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "support/sync/mutex.h"

namespace halvo::token_manager {

enum class RecvError { Closed, Lagged };

template <class T>
class EventChannel {
  struct Shared {
    explicit Shared(std::size_t cap) : capacity(cap == 0 ? 1 : cap), ring(capacity) {}
    sync::Mutex mutex;
    sync::CondVar ready;
    std::size_t capacity;
    std::vector<std::optional<T>> ring HALVO_GUARDED_BY(mutex);  // value of sequence number n at ring[n % capacity]
    std::uint64_t tail HALVO_GUARDED_BY(mutex) = 0;              // sequence number of the next value sent
    std::size_t senders HALVO_GUARDED_BY(mutex) = 0;
    std::size_t receivers HALVO_GUARDED_BY(mutex) = 0;
    bool closed HALVO_GUARDED_BY(mutex) = false;  // by close(): ends the channel while senders remain
  };

 public:
  class Receiver;

  class Sender {
   public:
    Sender() = default;
    Sender(const Sender& o) : shared_(o.shared_) { attach(); }
    Sender(Sender&& o) noexcept : shared_(std::move(o.shared_)) {}
    Sender& operator=(Sender o) noexcept {
      std::swap(shared_, o.shared_);
      return *this;
    }
    ~Sender() { detach(); }

    // Sends to every receiver; answers how many there are. With none the
    // value is dropped and nullopt answered.
    std::optional<std::size_t> send(T value) const {
      if (!shared_) return std::nullopt;
      sync::Lock lock(shared_->mutex);
      if (shared_->receivers == 0 || shared_->closed) return std::nullopt;
      shared_->ring[shared_->tail % shared_->capacity] = std::move(value);
      ++shared_->tail;
      shared_->ready.notify_all();
      return shared_->receivers;
    }

    // A new receiver that gets the values sent from now on.
    Receiver subscribe() const { return Receiver(shared_); }

    // Closes the channel for every handle, as if the last sender were gone:
    // later sends are dropped (nullopt), and each receiver, a waiting one
    // included, takes what is left and is then told the channel is closed.
    void close() const {
      if (!shared_) return;
      sync::Lock lock(shared_->mutex);
      shared_->closed = true;
      shared_->ready.notify_all();
    }

   private:
    friend class EventChannel;
    explicit Sender(std::shared_ptr<Shared> s) : shared_(std::move(s)) { attach(); }
    void attach() {
      if (!shared_) return;
      sync::Lock lock(shared_->mutex);
      ++shared_->senders;
    }
    // The last handle frees the shared state: it is let go only after the
    // lock on its own mutex is released (`shared` outlives `lock`).
    void detach() {
      if (!shared_) return;
      std::shared_ptr<Shared> shared = std::move(shared_);
      sync::Lock lock(shared->mutex);
      if (--shared->senders == 0) shared->ready.notify_all();
    }
    std::shared_ptr<Shared> shared_;
  };

  class Receiver {
   public:
    Receiver(Receiver&& o) noexcept : shared_(std::move(o.shared_)), next_(o.next_) {}
    Receiver& operator=(Receiver&& o) noexcept {
      if (this != &o) {
        detach();
        shared_ = std::move(o.shared_);
        next_ = o.next_;
      }
      return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { detach(); }

    // Waits for the next value (a moved-from receiver reads as closed). Lagged: values were lost (lagged_by() tells
    // how many); the next recv() goes on with the oldest value still kept.
    std::expected<T, RecvError> recv() {
      if (!shared_) return std::unexpected(RecvError::Closed);
      sync::Lock lock(shared_->mutex);
      while (next_ >= shared_->tail && shared_->senders != 0 && !shared_->closed) shared_->ready.wait(lock);
      return take();
    }

    // Like recv() but never waits; nullopt when nothing is there yet.
    std::optional<std::expected<T, RecvError>> try_recv() {
      if (!shared_) return std::unexpected(RecvError::Closed);
      sync::Lock lock(shared_->mutex);
      if (next_ >= shared_->tail && shared_->senders != 0 && !shared_->closed) return std::nullopt;
      return take();
    }

    std::uint64_t lagged_by() const { return lagged_; }

   private:
    friend class EventChannel;
    explicit Receiver(std::shared_ptr<Shared> s) : shared_(std::move(s)) {
      sync::Lock lock(shared_->mutex);
      ++shared_->receivers;
      next_ = shared_->tail;
    }
    std::expected<T, RecvError> take() HALVO_REQUIRES(shared_->mutex) {
      if (next_ >= shared_->tail) return std::unexpected(RecvError::Closed);
      std::uint64_t oldest = shared_->tail > shared_->capacity ? shared_->tail - shared_->capacity : 0;
      if (next_ < oldest) {
        lagged_ = oldest - next_;
        next_ = oldest;
        return std::unexpected(RecvError::Lagged);
      }
      return *shared_->ring[next_++ % shared_->capacity];
    }
    void detach() {  // as Sender::detach: the state outlives the lock
      if (!shared_) return;
      std::shared_ptr<Shared> shared = std::move(shared_);
      sync::Lock lock(shared->mutex);
      --shared->receivers;
    }
    std::shared_ptr<Shared> shared_;
    std::uint64_t next_ = 0;
    std::uint64_t lagged_ = 0;
  };

  // A sender and one receiver subscribed to it.
  static std::pair<Sender, Receiver> open(std::size_t capacity) {
    auto shared = std::make_shared<Shared>(capacity);
    Sender tx(shared);
    Receiver rx(shared);
    return {std::move(tx), std::move(rx)};
  }
};

}  // namespace halvo::token_manager
