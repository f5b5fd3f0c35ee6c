/*
 * Ties the log commands' structs to JSON objects whose keys are the member names. Requests are
 * read and responses written through these bindings, and each record bound here has its instance
 * line in log_records.cpp.
 */
#pragma once
// JSON forms of the log commands' arguments and answers.
#include "domains/logging/commands/log_requests.h"
#include "domains/logging/services/log_records.h"

// A new ScopeLevel needs a pair here and a larger array size.
template <>
struct halvo::json::EnumNames<halvo::log::ScopeLevel> {
  static constexpr std::array<std::pair<halvo::log::ScopeLevel, std::string_view>, 4> values{
      {{halvo::log::ScopeLevel::Domain, "Domain"},
       {halvo::log::ScopeLevel::Module, "Module"},
       {halvo::log::ScopeLevel::File, "File"},
       {halvo::log::ScopeLevel::Function, "Function"}}};
};

HALVO_JSON_EXTERN_RECORD_OF(halvo::log, ScopeFilter, HALVO_FIELDS(domains, module, file, function, level));

// The two times use their own reader and writer, which is why the plain fields are split around
// them; the keys keep the struct's order.
HALVO_JSON_EXTERN_RECORD_OF(halvo::log, LogFilter, HALVO_FIELDS(min_level, domains, component, message),
                            field("start_time", &C::start_time)
                                .read_with(halvo::log::read_optional_timestamp)
                                .write_with(halvo::log::optional_timestamp_json),
                            field("end_time", &C::end_time)
                                .read_with(halvo::log::read_optional_timestamp)
                                .write_with(halvo::log::optional_timestamp_json),
                            HALVO_FIELDS(limit, scope_filter));

HALVO_JSON_EXTERN_RECORD_OF(halvo::log, GetLogsRequest, HALVO_FIELDS(filter, scope_filter, limit));

HALVO_JSON_EXTERN_RECORD_OF(halvo::log, ClearLogsRequest, HALVO_FIELDS(domain));

HALVO_JSON_EXTERN_RECORD_OF(halvo::log, ExportLogsRequest, HALVO_FIELDS(format, filter, file_path, pretty_print));

HALVO_JSON_EXTERN_RECORD_OF(halvo::log, UpdateConfigRequest, HALVO_FIELDS(store_config, collector_config));

// total_count exceeds returned_count when the limit cut the list.
HALVO_JSON_EXTERN_RECORD_OF(halvo::log, GetLogsResponse, HALVO_FIELDS(logs, total_count, returned_count));

HALVO_JSON_EXTERN_RECORD_OF(halvo::log, LogStatsResponse, HALVO_FIELDS(stats));

HALVO_JSON_EXTERN_RECORD_OF(halvo::log, ClearLogsResponse, HALVO_FIELDS(deleted_count, success));

// exported_count counts entries, while file_size_bytes measures the rendered text.
HALVO_JSON_EXTERN_RECORD_OF(halvo::log, ExportLogsResponse,
                            HALVO_FIELDS(exported_count, file_size_bytes, success, file_path));

HALVO_JSON_EXTERN_RECORD_OF(halvo::log, ConfigUpdateResponse, HALVO_FIELDS(success, message));
