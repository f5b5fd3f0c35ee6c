#include "domains/logging/services/id_index.h"

#include <algorithm>
#include <functional>

namespace halvo::log {

std::size_t IdIndex::hash_of(std::string_view id) { return std::hash<std::string_view>{}(id); }

std::size_t IdIndex::find(std::string_view id, std::size_t hash) const {
  if (slots_.empty()) return 0;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    if (!slots_[i].data) return slots_.size();
    if (slots_[i].holds(id, hash)) return i;
  }
}

bool IdIndex::insert(std::string_view id, std::size_t hash) {
  if ((size_ + 1) * 10 > slots_.size() * 7) grow();  // at most 70 % full, so probes stay short
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  for (; slots_[i].data; i = (i + 1) & mask)
    if (slots_[i].holds(id, hash)) return false;
  slots_[i] = Slot{id.data(), id.size(), hash};
  ++size_;
  return true;
}

void IdIndex::erase(std::string_view id, std::size_t hash) {
  std::size_t i = find(id, hash);
  if (i >= slots_.size()) return;
  // Linear probing without tombstones: later members of the run move back into the gap when
  // their home slot does not lie between the gap and them.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t j = (i + 1) & mask; slots_[j].data; j = (j + 1) & mask) {
    const std::size_t home = slots_[j].hash & mask;
    const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (!stays) {
      slots_[i] = slots_[j];
      i = j;
    }
  }
  slots_[i] = Slot{};
  --size_;
}

void IdIndex::clear() {
  std::fill(slots_.begin(), slots_.end(), Slot{});
  size_ = 0;
}

void IdIndex::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (!s.data) continue;
    std::size_t i = s.hash & mask;
    while (slots_[i].data) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

}  // namespace halvo::log
