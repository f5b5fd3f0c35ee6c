#pragma once
// The log store's ring of entries, oldest first, kept as a queue of fixed-size chunks so that a
// reader can take a consistent copy while holding the store's lock only for the chunk pointers.
//
// Every method but copy_entries() runs under the store's lock. A slot is written once, when its
// entry is appended, and changed again only when no reader holds its chunk: a reader that took
// the chunks under the lock copies the entries afterwards without racing a writer. An entry
// trimmed while a reader holds its chunk stays in the slot until the chunk is released.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "domains/logging/entities/log_entry.h"

namespace halvo::log {

using EntryPtr = std::shared_ptr<const LogEntry>;

class EntryRing {
 public:
  struct Held {
    EntryPtr entry;
    std::size_t id_hash = 0;
  };

  static constexpr std::size_t kChunkSize = 128;

  struct Chunk {
    std::array<Held, kChunkSize> slots;
    std::atomic<int> readers{0};  // copies in progress that read this chunk
  };
  using ChunkPtr = std::shared_ptr<Chunk>;

  // What a reader took under the lock: the chunks from the one holding the oldest entry.
  struct View {
    std::vector<ChunkPtr> chunks;
    std::size_t begin = 0;  // slot of the oldest entry in chunks.front()
    std::size_t size = 0;
  };

  // What a change leaves to be released once the lock is given up.
  struct Released {
    EntryPtr entry;
    ChunkPtr chunk;
  };

  std::size_t size() const { return static_cast<std::size_t>(tail_ - head_); }
  bool empty() const { return tail_ == head_; }
  std::size_t chunk_count() const { return chunks_.size(); }
  const Held& front() const { return slot(head_); }

  void push_back(Held held);
  // Removes the oldest entry (the ring must not be empty); what it lets go goes to `released`.
  void pop_front(Released& released);
  // Every entry, oldest first.
  template <class F>
  void for_each(F&& f) const {
    for (std::uint64_t p = head_; p < tail_; ++p) f(slot(p));
  }
  // Empties the ring; the old chunks go to `out` for release after the lock.
  void take_all(std::deque<ChunkPtr>& out);

  // Under the lock: the chunks of the ring into `view` (whose vector should be reserved before).
  void view(View& view) const;
  // After the lock: the entries of a view, oldest first; releases the view's hold on its chunks.
  static std::vector<EntryPtr> copy_entries(View& view);

 private:
  // Positions count slots from the first slot ever used; `first_` is that of chunks_.front().
  Held& slot(std::uint64_t p) const {
    const auto at = static_cast<std::size_t>(p - first_);
    return chunks_[at / kChunkSize]->slots[at % kChunkSize];
  }

  std::deque<ChunkPtr> chunks_;
  std::uint64_t first_ = 0;
  std::uint64_t head_ = 0;  // the oldest entry
  std::uint64_t tail_ = 0;  // the next free slot
};

}  // namespace halvo::log
