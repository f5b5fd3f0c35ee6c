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
      std::make_tuple(HALVO_FIELD(C, max_logs), HALVO_FIELD(C, min_log_level),
                      HALVO_FIELD(C, enabled_domains), HALVO_FIELD(C, auto_cleanup),
                      HALVO_FIELD(C, cleanup_interval_secs));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::LogStoreConfig);

template <>
struct halvo::json::Record<halvo::log::LogCollectorConfig> {
  using C = halvo::log::LogCollectorConfig;
  static constexpr std::string_view name = "LogCollectorConfig";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(C, sampling_rate), HALVO_FIELD(C, batch_size),
                      HALVO_FIELD(C, batch_timeout_ms),
                      HALVO_FIELD(C, sensitive_patterns), HALVO_FIELD(C, auto_masking));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::LogCollectorConfig);

template <>
struct halvo::json::Record<halvo::log::LogStats> {
  using S = halvo::log::LogStats;
  static constexpr std::string_view name = "LogStats";
  static constexpr auto fields = std::make_tuple(
      HALVO_FIELD(S, total_logs), HALVO_FIELD(S, logs_by_level),
      HALVO_FIELD(S, logs_by_domain),
      HALVO_FIELD(S, oldest_log)
          .read_with(halvo::log::read_optional_timestamp)
          .write_with(halvo::log::optional_timestamp_json),
      HALVO_FIELD(S, newest_log)
          .read_with(halvo::log::read_optional_timestamp)
          .write_with(halvo::log::optional_timestamp_json),
      HALVO_FIELD(S, estimated_memory_bytes));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::LogStats);
