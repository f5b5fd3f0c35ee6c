#include "domains/logging/services/log_store.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <unordered_set>

namespace halvo::log {

struct LogStore::Shared {
  mutable std::mutex mutex;
  LogStoreConfig config;
  std::deque<EntryPtr> ring;
  // Ids of the held entries; the views point into the entries the ring keeps alive.
  std::unordered_set<std::string_view> ids;
  LogStats stats;

  std::size_t capacity() const { return config.max_logs == 0 ? 1 : static_cast<std::size_t>(config.max_logs); }

  bool admits(const LogEntry& e) const {
    if (e.level < config.min_log_level) return false;
    return std::find(config.enabled_domains.begin(), config.enabled_domains.end(), e.domain) !=
           config.enabled_domains.end();
  }

  void drop_oldest() {
    ids.erase(ring.front()->id);
    ring.pop_front();
  }

  void count(const LogEntry& e) {
    ++stats.total_logs;
    ++stats.logs_by_level[std::string(log_level_name(e.level))];
    ++stats.logs_by_domain[std::string(log_domain_name(e.domain))];
    if (!stats.oldest_log || e.timestamp < *stats.oldest_log) stats.oldest_log = e.timestamp;
    if (!stats.newest_log || e.timestamp > *stats.newest_log) stats.newest_log = e.timestamp;
  }
};

LogStore::LogStore(LogStoreConfig config) : shared_(std::make_shared<Shared>()) {
  shared_->config = std::move(config);
}

Status LogStore::add(LogEntry entry) { return add(std::make_shared<const LogEntry>(std::move(entry))); }

Status LogStore::add(EntryPtr entry) {
  if (!entry) return {};
  auto& s = *shared_;
  std::lock_guard lock(s.mutex);
  if (!s.admits(*entry)) return {};
  if (s.ids.contains(entry->id)) return {};
  while (s.ring.size() >= s.capacity()) s.drop_oldest();
  s.ids.insert(entry->id);
  s.ring.push_back(entry);
  s.count(*entry);
  s.stats.estimated_memory_bytes = s.stats.total_logs * 500;
  return {};
}

Result<std::vector<EntryPtr>> LogStore::snapshot() const {
  std::lock_guard lock(shared_->mutex);
  return std::vector<EntryPtr>(shared_->ring.begin(), shared_->ring.end());
}

Result<std::size_t> LogStore::clear_all() {
  auto& s = *shared_;
  std::deque<EntryPtr> removed;  // released after the lock
  std::lock_guard lock(s.mutex);
  auto n = s.ring.size();
  removed.swap(s.ring);
  s.ids.clear();
  s.stats = LogStats{};
  return n;
}

Result<std::size_t> LogStore::clear_domain(std::string_view domain_text) {
  auto& s = *shared_;
  std::deque<EntryPtr> kept;  // ends up holding the removed entries, released after the lock
  std::lock_guard lock(s.mutex);
  auto before = s.ring.size();
  for (auto& e : s.ring) {
    if (log_domain_name(e->domain) == domain_text)
      s.ids.erase(e->id);
    else
      kept.push_back(std::move(e));
  }
  s.ring.swap(kept);
  s.stats = LogStats{};
  std::uint64_t bytes = 0;
  for (const auto& e : s.ring) {
    s.count(*e);
    bytes += e->message.size() + e->id.size() + 100;
  }
  s.stats.estimated_memory_bytes = bytes;
  return before - s.ring.size();
}

LogStats LogStore::stats() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->stats;
}

std::size_t LogStore::size() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->ring.size();
}

LogStoreConfig LogStore::config() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->config;
}

void LogStore::apply_config(LogStoreConfig config) {
  auto& s = *shared_;
  std::lock_guard lock(s.mutex);
  s.config = std::move(config);
  while (s.ring.size() > s.capacity()) s.drop_oldest();
}

namespace {

struct Slot {
  std::mutex mutex;
  std::optional<LogStore> store;
};

Slot& slot() {
  static Slot* s = new Slot;  // used by log calls until the very end of the process
  return *s;
}

}  // namespace

std::optional<LogStore> clone_log_store_handle() {
  std::lock_guard lock(slot().mutex);
  return slot().store;
}

LogStore get_or_install_log_store() {
  std::lock_guard lock(slot().mutex);
  if (!slot().store) slot().store.emplace();
  return *slot().store;
}

void install_log_store(std::optional<LogStore> store) {
  std::optional<LogStore> old;
  {
    std::lock_guard lock(slot().mutex);
    old = std::exchange(slot().store, std::move(store));
  }
}

}  // namespace halvo::log
