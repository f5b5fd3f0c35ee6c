#pragma once
// The filter with which the log screen selects entries.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domains/logging/entities/log_entry.h"

namespace halvo::log {

// The granularity chosen on the log screen; carried, not consulted by the matching.
enum class ScopeLevel : std::uint8_t { Domain, Module, File, Function };

struct ScopeFilter {
  std::vector<LogDomain> domains;  // empty: no condition
  std::optional<std::string> module;
  std::optional<std::string> file;
  std::optional<std::string> function;
  ScopeLevel level = ScopeLevel::Domain;
};

struct LogFilter {
  std::optional<LogLevel> min_level;
  std::vector<LogDomain> domains;  // empty: no condition
  std::optional<std::string> component;
  std::optional<std::string> message;  // ignoring case
  std::optional<Timestamp> start_time;  // inclusive
  std::optional<Timestamp> end_time;    // inclusive
  std::optional<std::uint64_t> limit;   // carried; the request's own limit caps the answer
  std::optional<ScopeFilter> scope_filter;
};

// A filter prepared for matching many entries (the message text lower-cased once).
class FilterMatcher {
 public:
  explicit FilterMatcher(const LogFilter& filter);
  bool matches(const LogEntry& entry) const;

 private:
  const LogFilter& filter_;
  std::optional<std::string> message_lower_;
};

}  // namespace halvo::log
