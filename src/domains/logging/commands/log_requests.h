#pragma once
// Argument and answer records of the log commands.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domains/logging/commands/log_filter.h"
#include "domains/logging/services/log_collector.h"
#include "domains/logging/services/log_store.h"

namespace halvo::log {

struct GetLogsRequest {
  LogFilter filter;
  std::optional<ScopeFilter> scope_filter;  // carried; the filter's own scope_filter selects
  std::optional<std::uint64_t> limit;
};

struct ClearLogsRequest {
  std::optional<std::string> domain;
};

struct ExportLogsRequest {
  std::string format;
  LogFilter filter;
  std::string file_path;
  std::optional<bool> pretty_print;
};

struct UpdateConfigRequest {
  std::optional<LogStoreConfig> store_config;
  std::optional<LogCollectorConfig> collector_config;
};

struct GetLogsResponse {
  std::vector<EntryPtr> logs;
  std::uint64_t total_count = 0;
  std::uint64_t returned_count = 0;
};

struct LogStatsResponse {
  LogStats stats;
};

struct ClearLogsResponse {
  std::uint64_t deleted_count = 0;
  bool success = true;
};

struct ExportLogsResponse {
  std::uint64_t exported_count = 0;
  std::uint64_t file_size_bytes = 0;
  bool success = true;
  std::string file_path;
};

struct ConfigUpdateResponse {
  bool success = true;
  std::string message;
};

}  // namespace halvo::log
