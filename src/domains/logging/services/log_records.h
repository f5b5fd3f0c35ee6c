/*
 * Field lists tie three plain structs to their JSON members, so a struct member that should be
 * read and written has to be named here too.
 */
#pragma once
// JSON forms of the store's and the collector's settings and of the statistics.
#include "domains/logging/entities/log_entry_json.h"
#include "domains/logging/services/log_collector.h"
#include "domains/logging/services/log_store.h"

HALVO_JSON_EXTERN_RECORD_OF(halvo::log, LogStoreConfig,
                            HALVO_FIELDS(max_logs, min_log_level, enabled_domains, auto_cleanup,
                                         cleanup_interval_secs));

HALVO_JSON_EXTERN_RECORD_OF(halvo::log, LogCollectorConfig,
                            HALVO_FIELDS(sampling_rate, batch_size, batch_timeout_ms, sensitive_patterns,
                                         auto_masking));

// The two optional timestamps get their own read and write functions, so they are described
// singly. They stand between the two plain lists to keep the fields in the struct's declaration
// order.
HALVO_JSON_EXTERN_RECORD_OF(halvo::log, LogStats, HALVO_FIELDS(total_logs, logs_by_level, logs_by_domain),
                            field("oldest_log", &C::oldest_log)
                                .read_with(halvo::log::read_optional_timestamp)
                                .write_with(halvo::log::optional_timestamp_json),
                            field("newest_log", &C::newest_log)
                                .read_with(halvo::log::read_optional_timestamp)
                                .write_with(halvo::log::optional_timestamp_json),
                            HALVO_FIELDS(estimated_memory_bytes));
