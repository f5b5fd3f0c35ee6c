#include "domains/logging/services/log_store.h"

#include "domains/logging/services/entry_ring.h"
#include "domains/logging/services/id_index.h"
#include "domains/logging/services/slot_generation.h"
#include "support/sync/adaptive_mutex.h"
#include "support/sync/mutex.h"

#include <algorithm>

#include <array>
#include <atomic>
#include <deque>
#include <vector>
#include <unordered_map>

namespace halvo::log {

namespace {

using Held = EntryRing::Held;

constexpr std::size_t kFixed = 11;

// Running counts kept in arrays; turned into the statistics record when read.
struct Counts {
  std::uint64_t total = 0;
  std::array<std::uint64_t, 4> by_level{};
  std::array<std::uint64_t, kFixed> by_fixed_domain{};
  std::unordered_map<std::string, std::uint64_t> by_custom_domain;
  std::optional<Timestamp> oldest, newest;
  std::uint64_t memory = 0;

  void count(const LogEntry& e) {
    ++total;
    ++by_level[static_cast<std::size_t>(e.level)];
    if (e.domain.is_custom())
      ++by_custom_domain[e.domain.custom_text()];
    else
      ++by_fixed_domain[static_cast<std::size_t>(e.domain.kind())];
    if (!oldest || e.timestamp < *oldest) oldest = e.timestamp;
    if (!newest || e.timestamp > *newest) newest = e.timestamp;
  }

  LogStats record() const {
    LogStats s;
    s.total_logs = total;
    for (std::size_t i = 0; i < by_level.size(); ++i)
      if (by_level[i] != 0) s.logs_by_level.emplace(log_level_name(static_cast<LogLevel>(i)), by_level[i]);
    for (std::size_t i = 0; i < kFixed; ++i)
      if (by_fixed_domain[i] != 0)
        s.logs_by_domain.emplace(log_domain_name(static_cast<DomainKind>(i)), by_fixed_domain[i]);
    for (const auto& [name, n] : by_custom_domain) s.logs_by_domain[name] += n;
    s.oldest_log = oldest;
    s.newest_log = newest;
    s.estimated_memory_bytes = memory;
    return s;
  }
};

}  // namespace

struct LogStore::Shared {
  mutable sync::AdaptiveMutex mutex;
  LogStoreConfig config HALVO_GUARDED_BY(mutex);
  EntryRing ring HALVO_GUARDED_BY(mutex);
  std::atomic<std::size_t> chunks_hint{0};  // the ring's chunk count, read without the lock
  // Ids of the held entries; the views point into the entries the ring keeps alive.
  IdIndex ids HALVO_GUARDED_BY(mutex);
  Counts counts HALVO_GUARDED_BY(mutex);

  std::size_t capacity() const HALVO_REQUIRES(mutex) {
    return config.max_logs == 0 ? 1 : static_cast<std::size_t>(config.max_logs);
  }

  std::array<bool, kFixed> fixed_enabled HALVO_GUARDED_BY(mutex){};  // from config.enabled_domains
  void set_config(LogStoreConfig c) HALVO_REQUIRES(mutex) {
    config = std::move(c);
    fixed_enabled.fill(false);
    for (const auto& d : config.enabled_domains)
      if (!d.is_custom()) fixed_enabled[static_cast<std::size_t>(d.kind())] = true;
  }

  bool admits(const LogEntry& e) const HALVO_REQUIRES(mutex) {
    if (e.level < config.min_log_level) return false;
    if (!e.domain.is_custom()) return fixed_enabled[static_cast<std::size_t>(e.domain.kind())];
    return std::find(config.enabled_domains.begin(), config.enabled_domains.end(), e.domain) !=
           config.enabled_domains.end();
  }

  void drop_oldest(EntryRing::Released& released) HALVO_REQUIRES(mutex) {
    ids.erase(ring.front().entry->id, ring.front().id_hash);
    ring.pop_front(released);
  }

  void note_size() HALVO_REQUIRES(mutex) { chunks_hint.store(ring.chunk_count(), std::memory_order_relaxed); }
};

LogStore::LogStore(LogStoreConfig config) : shared_(std::make_shared<Shared>()) {
  sync::AdaptiveLock lock(shared_->mutex);  // no other handle yet; the analysis asks for it all the same
  shared_->set_config(std::move(config));
}

Status LogStore::add(LogEntry entry) { return add(std::make_shared<const LogEntry>(std::move(entry))); }

Status LogStore::add(EntryPtr entry) {
  if (!entry) return {};
  auto& s = *shared_;
  const std::size_t hash = IdIndex::hash_of(entry->id);  // worked out before the lock
  EntryRing::Released trimmed;  // what trimming frees is released after the lock
  sync::AdaptiveLock lock(s.mutex);
  if (!s.admits(*entry)) return {};
  if (!s.ids.insert(entry->id, hash)) return {};
  while (s.ring.size() >= s.capacity()) s.drop_oldest(trimmed);
  s.counts.count(*entry);
  s.counts.memory = s.counts.total * 500;
  s.ring.push_back(Held{std::move(entry), hash});
  s.note_size();
  return {};
}

Result<std::vector<EntryPtr>> LogStore::snapshot() const {
  // The lock covers only the copy of the chunk pointers (a few dozen); the entries are copied
  // after it. The vector is reserved before the lock from the last known chunk count.
  EntryRing::View view;
  view.chunks.reserve(shared_->chunks_hint.load(std::memory_order_relaxed) + 2);
  {
    sync::AdaptiveLock lock(shared_->mutex);
    shared_->ring.view(view);
  }
  return EntryRing::copy_entries(view);
}

Result<std::size_t> LogStore::clear_all() {
  auto& s = *shared_;
  std::deque<EntryRing::ChunkPtr> removed;  // released after the lock
  sync::AdaptiveLock lock(s.mutex);
  auto n = s.ring.size();
  s.ring.take_all(removed);
  s.note_size();
  s.ids.clear();
  s.counts = Counts{};
  return n;
}

Result<std::size_t> LogStore::clear_domain(std::string_view domain_text) {
  auto& s = *shared_;
  std::deque<EntryRing::ChunkPtr> old;  // the old chunks, released after the lock
  sync::AdaptiveLock lock(s.mutex);
  auto before = s.ring.size();
  // The kept entries go into fresh chunks: a reader may still be copying the old ones.
  EntryRing kept;
  // The visitors run here, under the lock; the analysis looks at a lambda on its own and
  // would not see it held.
  s.ring.for_each([&](const Held& h) HALVO_NO_THREAD_SAFETY_ANALYSIS {
    if (log_domain_name(h.entry->domain) == domain_text)
      s.ids.erase(h.entry->id, h.id_hash);
    else
      kept.push_back(h);
  });
  s.ring.take_all(old);
  s.ring = std::move(kept);
  s.note_size();
  s.counts = Counts{};
  std::uint64_t bytes = 0;
  s.ring.for_each([&](const Held& h) HALVO_NO_THREAD_SAFETY_ANALYSIS {
    s.counts.count(*h.entry);
    bytes += h.entry->message.size() + h.entry->id.size() + 100;
  });
  s.counts.memory = bytes;
  return before - s.ring.size();
}

LogStats LogStore::stats() const {
  sync::AdaptiveLock lock(shared_->mutex);
  return shared_->counts.record();
}

std::size_t LogStore::size() const {
  sync::AdaptiveLock lock(shared_->mutex);
  return shared_->ring.size();
}

LogStoreConfig LogStore::config() const {
  sync::AdaptiveLock lock(shared_->mutex);
  return shared_->config;
}

void LogStore::apply_config(LogStoreConfig config) {
  auto& s = *shared_;
  std::vector<EntryRing::Released> trimmed;  // released after the lock
  sync::AdaptiveLock lock(s.mutex);
  s.set_config(std::move(config));
  if (s.ring.size() > s.capacity()) trimmed.reserve(s.ring.size() - s.capacity());
  while (s.ring.size() > s.capacity()) s.drop_oldest(trimmed.emplace_back());
  s.note_size();
}

namespace {

struct StoreSlot {
  sync::Mutex mutex;
  std::optional<LogStore> store HALVO_GUARDED_BY(mutex);
};

StoreSlot& store_slot() {
  static StoreSlot* s = new StoreSlot;  // used by log calls until the very end of the process
  return *s;
}

}  // namespace

std::atomic<std::uint64_t>& slot_generation() {
  static std::atomic<std::uint64_t> g{1};
  return g;
}

std::optional<LogStore> clone_log_store_handle() {
  sync::Lock lock(store_slot().mutex);
  return store_slot().store;
}

LogStore get_or_install_log_store() {
  sync::Lock lock(store_slot().mutex);
  if (!store_slot().store) {
    store_slot().store.emplace();
    slot_generation().fetch_add(1, std::memory_order_acq_rel);
  }
  return *store_slot().store;
}

void install_log_store(std::optional<LogStore> store) {
  std::optional<LogStore> old;
  {
    sync::Lock lock(store_slot().mutex);
    old = std::exchange(store_slot().store, std::move(store));
    slot_generation().fetch_add(1, std::memory_order_acq_rel);
  }
}

}  // namespace halvo::log
