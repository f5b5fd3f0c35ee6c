#pragma once
// JSON forms of the log commands' arguments and answers.
#include "domains/logging/commands/log_requests.h"
#include "domains/logging/services/log_records.h"

template <>
struct halvo::json::EnumNames<halvo::log::ScopeLevel> {
  static constexpr std::array<std::pair<halvo::log::ScopeLevel, std::string_view>, 4> values{
      {{halvo::log::ScopeLevel::Domain, "Domain"},
       {halvo::log::ScopeLevel::Module, "Module"},
       {halvo::log::ScopeLevel::File, "File"},
       {halvo::log::ScopeLevel::Function, "Function"}}};
};

template <>
struct halvo::json::Record<halvo::log::ScopeFilter> {
  using F = halvo::log::ScopeFilter;
  static constexpr std::string_view name = "ScopeFilter";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(F, domains), HALVO_FIELD(F, module), HALVO_FIELD(F, file),
                      HALVO_FIELD(F, function), HALVO_FIELD(F, level));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::ScopeFilter);

template <>
struct halvo::json::Record<halvo::log::LogFilter> {
  using F = halvo::log::LogFilter;
  static constexpr std::string_view name = "LogFilter";
  static constexpr auto fields = std::make_tuple(
      HALVO_FIELD(F, min_level), HALVO_FIELD(F, domains), HALVO_FIELD(F, component),
      HALVO_FIELD(F, message),
      HALVO_FIELD(F, start_time)
          .read_with(halvo::log::read_optional_timestamp)
          .write_with(halvo::log::optional_timestamp_json),
      HALVO_FIELD(F, end_time)
          .read_with(halvo::log::read_optional_timestamp)
          .write_with(halvo::log::optional_timestamp_json),
      HALVO_FIELD(F, limit), HALVO_FIELD(F, scope_filter));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::LogFilter);

template <>
struct halvo::json::Record<halvo::log::GetLogsRequest> {
  using R = halvo::log::GetLogsRequest;
  static constexpr std::string_view name = "GetLogsRequest";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(R, filter), HALVO_FIELD(R, scope_filter), HALVO_FIELD(R, limit));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::GetLogsRequest);

template <>
struct halvo::json::Record<halvo::log::ClearLogsRequest> {
  using R = halvo::log::ClearLogsRequest;
  static constexpr std::string_view name = "ClearLogsRequest";
  static constexpr auto fields = std::make_tuple(HALVO_FIELD(R, domain));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::ClearLogsRequest);

template <>
struct halvo::json::Record<halvo::log::ExportLogsRequest> {
  using R = halvo::log::ExportLogsRequest;
  static constexpr std::string_view name = "ExportLogsRequest";
  static constexpr auto fields = std::make_tuple(HALVO_FIELD(R, format), HALVO_FIELD(R, filter),
                                                 HALVO_FIELD(R, file_path),
                                                 HALVO_FIELD(R, pretty_print));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::ExportLogsRequest);

template <>
struct halvo::json::Record<halvo::log::UpdateConfigRequest> {
  using R = halvo::log::UpdateConfigRequest;
  static constexpr std::string_view name = "UpdateConfigRequest";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(R, store_config), HALVO_FIELD(R, collector_config));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::UpdateConfigRequest);

template <>
struct halvo::json::Record<halvo::log::GetLogsResponse> {
  using R = halvo::log::GetLogsResponse;
  static constexpr std::string_view name = "GetLogsResponse";
  static constexpr auto fields = std::make_tuple(HALVO_FIELD(R, logs), HALVO_FIELD(R, total_count),
                                                 HALVO_FIELD(R, returned_count));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::GetLogsResponse);

template <>
struct halvo::json::Record<halvo::log::LogStatsResponse> {
  using R = halvo::log::LogStatsResponse;
  static constexpr std::string_view name = "LogStatsResponse";
  static constexpr auto fields = std::make_tuple(HALVO_FIELD(R, stats));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::LogStatsResponse);

template <>
struct halvo::json::Record<halvo::log::ClearLogsResponse> {
  using R = halvo::log::ClearLogsResponse;
  static constexpr std::string_view name = "ClearLogsResponse";
  static constexpr auto fields = std::make_tuple(HALVO_FIELD(R, deleted_count), HALVO_FIELD(R, success));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::ClearLogsResponse);

template <>
struct halvo::json::Record<halvo::log::ExportLogsResponse> {
  using R = halvo::log::ExportLogsResponse;
  static constexpr std::string_view name = "ExportLogsResponse";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(R, exported_count), HALVO_FIELD(R, file_size_bytes),
                      HALVO_FIELD(R, success), HALVO_FIELD(R, file_path));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::ExportLogsResponse);

template <>
struct halvo::json::Record<halvo::log::ConfigUpdateResponse> {
  using R = halvo::log::ConfigUpdateResponse;
  static constexpr std::string_view name = "ConfigUpdateResponse";
  static constexpr auto fields = std::make_tuple(HALVO_FIELD(R, success), HALVO_FIELD(R, message));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::ConfigUpdateResponse);
