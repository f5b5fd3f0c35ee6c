#pragma once
// The log collector: thins out frequent lines by sampling and masks sensitive words before an
// entry is stored and emitted. It works on each entry as it arrives and keeps no batch.
//
// A LogCollector is a handle: copies share the settings and the sampling counters.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domains/logging/entities/log_entry.h"

namespace halvo::log {

struct LogCollectorConfig {
  double sampling_rate = 1.0;         // share kept per sampling key; 1.0 and above keep all
  std::uint64_t batch_size = 100;     // carried only
  std::uint64_t batch_timeout_ms = 1000;  // carried only
  std::vector<std::string> sensitive_patterns{"password", "token", "key", "secret", "auth"};
  bool auto_masking = true;
};

// Rewrites the entry's message and context: every occurrence of a pattern (exact bytes,
// case-sensitive, in list order) becomes "[MASKED_" + upper-cased pattern + "]"; a context key
// whose lower-cased form contains a pattern becomes the mask of the first such pattern, and so
// does its value (of any type); other string context values are masked like the message, other
// values are kept as they are.
void mask_sensitive_fields(const LogCollectorConfig& config, LogEntry& entry);

class LogCollector {
 public:
  explicit LogCollector(LogCollectorConfig config = {});

  // Sampling, then masking (when on). Answers false when sampling drops the entry; the entry is
  // masked either way, so what is shown never carries what would not be stored.
  bool prepare(LogEntry& entry);

  LogCollectorConfig config() const;
  void apply_config(LogCollectorConfig config);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// The process-wide collector slot.
std::optional<LogCollector> clone_log_collector_handle();
void install_log_collector(std::optional<LogCollector> collector);

}  // namespace halvo::log
