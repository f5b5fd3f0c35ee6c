#pragma once
// The in-memory history of log entries: a bounded ring, oldest first, with running statistics.
// An entry is admitted when it passes the store's level and domain filter and its id is not
// held yet; the oldest entries make room when the ring is full. Nothing is written to disk.
//
// A LogStore is a handle: copies share the ring, the id index, the statistics and the settings.
// One lock guards all of them, so statistics and ring always agree; it is held only for
// in-memory work. Stored entries are immutable and shared, so a snapshot copies pointers only,
// and the lock covers only the ring's chunk pointers (services/entry_ring.h), not every entry.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domains/logging/entities/log_entry.h"
#include "support/result.h"

namespace halvo::log {

struct LogStoreConfig {
  std::uint64_t max_logs = 10000;  // at least 1 (0 acts as 1)
  LogLevel min_log_level = LogLevel::Debug;
  std::vector<LogDomain> enabled_domains{fixed_log_domains().begin(), fixed_log_domains().end()};
  bool auto_cleanup = true;                  // carried only
  std::uint64_t cleanup_interval_secs = 300;  // carried only
};

struct LogStats {
  std::uint64_t total_logs = 0;
  std::map<std::string, std::uint64_t> logs_by_level;
  std::map<std::string, std::uint64_t> logs_by_domain;
  std::optional<Timestamp> oldest_log;
  std::optional<Timestamp> newest_log;
  std::uint64_t estimated_memory_bytes = 0;
};

using EntryPtr = std::shared_ptr<const LogEntry>;

class LogStore {
 public:
  explicit LogStore(LogStoreConfig config = {});

  // Offers an entry. Success also when it is not admitted (filtered out or already held).
  Status add(LogEntry entry);
  Status add(EntryPtr entry);

  // Every held entry, oldest first, as they stood at one moment. The lock is held only while
  // the chunk pointers are copied.
  Result<std::vector<EntryPtr>> snapshot() const;

  // Removes everything and resets the statistics; answers how many entries were held.
  Result<std::size_t> clear_all();
  // Removes the entries whose domain text equals `domain_text` byte for byte, then rebuilds the
  // statistics from what is left; answers how many were removed.
  Result<std::size_t> clear_domain(std::string_view domain_text);

  LogStats stats() const;
  std::size_t size() const;

  LogStoreConfig config() const;
  // Takes new settings at once; a smaller max_logs trims the oldest entries right away
  // (statistics keep counting what was admitted).
  void apply_config(LogStoreConfig config);

  bool same_store(const LogStore& other) const { return shared_ == other.shared_; }

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// The process-wide store slot.
std::optional<LogStore> clone_log_store_handle();
// The installed store; installs a default one first when the slot is empty (exactly one wins).
LogStore get_or_install_log_store();
// Puts a store into the slot (none empties it), releasing the one held before.
void install_log_store(std::optional<LogStore> store);

}  // namespace halvo::log
