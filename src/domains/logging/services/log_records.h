#pragma once
// JSON forms of the store's and the collector's settings and of the statistics.
#include "domains/logging/entities/log_entry_json.h"
#include "domains/logging/services/log_collector.h"
#include "domains/logging/services/log_store.h"

template <>
struct halvo::json::Record<halvo::log::LogStoreConfig> {
  using C = halvo::log::LogStoreConfig;
  static constexpr std::string_view name = "LogStoreConfig";
  static constexpr auto fields =
      std::make_tuple(field("max_logs", &C::max_logs), field("min_log_level", &C::min_log_level),
                      field("enabled_domains", &C::enabled_domains), field("auto_cleanup", &C::auto_cleanup),
                      field("cleanup_interval_secs", &C::cleanup_interval_secs));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::LogStoreConfig);

template <>
struct halvo::json::Record<halvo::log::LogCollectorConfig> {
  using C = halvo::log::LogCollectorConfig;
  static constexpr std::string_view name = "LogCollectorConfig";
  static constexpr auto fields =
      std::make_tuple(field("sampling_rate", &C::sampling_rate), field("batch_size", &C::batch_size),
                      field("batch_timeout_ms", &C::batch_timeout_ms),
                      field("sensitive_patterns", &C::sensitive_patterns), field("auto_masking", &C::auto_masking));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::LogCollectorConfig);

template <>
struct halvo::json::Record<halvo::log::LogStats> {
  using S = halvo::log::LogStats;
  static constexpr std::string_view name = "LogStats";
  static constexpr auto fields = std::make_tuple(
      field("total_logs", &S::total_logs), field("logs_by_level", &S::logs_by_level),
      field("logs_by_domain", &S::logs_by_domain),
      field("oldest_log", &S::oldest_log)
          .read_with(halvo::log::read_optional_timestamp)
          .write_with(halvo::log::optional_timestamp_json),
      field("newest_log", &S::newest_log)
          .read_with(halvo::log::read_optional_timestamp)
          .write_with(halvo::log::optional_timestamp_json),
      field("estimated_memory_bytes", &S::estimated_memory_bytes));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::LogStats);
