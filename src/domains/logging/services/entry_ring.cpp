#include "domains/logging/services/entry_ring.h"

namespace halvo::log {

void EntryRing::push_back(Held held) {
  if (tail_ - first_ == chunks_.size() * kChunkSize) chunks_.push_back(std::make_shared<Chunk>());
  slot(tail_) = std::move(held);
  ++tail_;
}

void EntryRing::pop_front(Released& released) {
  Chunk& chunk = *chunks_.front();
  // A reader that holds the chunk may be copying this slot; the slot is then left as it is.
  if (chunk.readers.load(std::memory_order_acquire) == 0)
    released.entry = std::move(chunk.slots[static_cast<std::size_t>(head_ - first_)].entry);
  ++head_;
  if (head_ - first_ == kChunkSize) {
    released.chunk = std::move(chunks_.front());
    chunks_.pop_front();
    first_ += kChunkSize;
  }
}

void EntryRing::take_all(std::deque<ChunkPtr>& out) {
  out.swap(chunks_);
  chunks_.clear();
  first_ = head_ = tail_ = 0;
}

void EntryRing::view(View& v) const {
  v.chunks.assign(chunks_.begin(), chunks_.end());
  for (const auto& c : v.chunks) c->readers.fetch_add(1, std::memory_order_relaxed);
  v.begin = static_cast<std::size_t>(head_ - first_);
  v.size = size();
}

std::vector<EntryPtr> EntryRing::copy_entries(View& v) {
  std::vector<EntryPtr> out;
  out.reserve(v.size);
  for (std::size_t p = v.begin, end = v.begin + v.size; p < end; ++p)
    out.push_back(v.chunks[p / kChunkSize]->slots[p % kChunkSize].entry);
  for (const auto& c : v.chunks) c->readers.fetch_sub(1, std::memory_order_release);
  v.chunks.clear();
  return out;
}

}  // namespace halvo::log
