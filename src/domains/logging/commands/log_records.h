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
      std::make_tuple(field("domains", &F::domains), field("module", &F::module), field("file", &F::file),
                      field("function", &F::function), field("level", &F::level));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::ScopeFilter);

template <>
struct halvo::json::Record<halvo::log::LogFilter> {
  using F = halvo::log::LogFilter;
  static constexpr std::string_view name = "LogFilter";
  static constexpr auto fields = std::make_tuple(
      field("min_level", &F::min_level), field("domains", &F::domains), field("component", &F::component),
      field("message", &F::message),
      field("start_time", &F::start_time)
          .read_with(halvo::log::read_optional_timestamp)
          .write_with(halvo::log::optional_timestamp_json),
      field("end_time", &F::end_time)
          .read_with(halvo::log::read_optional_timestamp)
          .write_with(halvo::log::optional_timestamp_json),
      field("limit", &F::limit), field("scope_filter", &F::scope_filter));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::LogFilter);

template <>
struct halvo::json::Record<halvo::log::GetLogsRequest> {
  using R = halvo::log::GetLogsRequest;
  static constexpr std::string_view name = "GetLogsRequest";
  static constexpr auto fields =
      std::make_tuple(field("filter", &R::filter), field("scope_filter", &R::scope_filter), field("limit", &R::limit));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::GetLogsRequest);

template <>
struct halvo::json::Record<halvo::log::ClearLogsRequest> {
  using R = halvo::log::ClearLogsRequest;
  static constexpr std::string_view name = "ClearLogsRequest";
  static constexpr auto fields = std::make_tuple(field("domain", &R::domain));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::ClearLogsRequest);

template <>
struct halvo::json::Record<halvo::log::ExportLogsRequest> {
  using R = halvo::log::ExportLogsRequest;
  static constexpr std::string_view name = "ExportLogsRequest";
  static constexpr auto fields = std::make_tuple(field("format", &R::format), field("filter", &R::filter),
                                                 field("file_path", &R::file_path),
                                                 field("pretty_print", &R::pretty_print));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::ExportLogsRequest);

template <>
struct halvo::json::Record<halvo::log::UpdateConfigRequest> {
  using R = halvo::log::UpdateConfigRequest;
  static constexpr std::string_view name = "UpdateConfigRequest";
  static constexpr auto fields =
      std::make_tuple(field("store_config", &R::store_config), field("collector_config", &R::collector_config));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::UpdateConfigRequest);

template <>
struct halvo::json::Record<halvo::log::GetLogsResponse> {
  using R = halvo::log::GetLogsResponse;
  static constexpr std::string_view name = "GetLogsResponse";
  static constexpr auto fields = std::make_tuple(field("logs", &R::logs), field("total_count", &R::total_count),
                                                 field("returned_count", &R::returned_count));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::GetLogsResponse);

template <>
struct halvo::json::Record<halvo::log::LogStatsResponse> {
  using R = halvo::log::LogStatsResponse;
  static constexpr std::string_view name = "LogStatsResponse";
  static constexpr auto fields = std::make_tuple(field("stats", &R::stats));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::LogStatsResponse);

template <>
struct halvo::json::Record<halvo::log::ClearLogsResponse> {
  using R = halvo::log::ClearLogsResponse;
  static constexpr std::string_view name = "ClearLogsResponse";
  static constexpr auto fields = std::make_tuple(field("deleted_count", &R::deleted_count), field("success", &R::success));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::ClearLogsResponse);

template <>
struct halvo::json::Record<halvo::log::ExportLogsResponse> {
  using R = halvo::log::ExportLogsResponse;
  static constexpr std::string_view name = "ExportLogsResponse";
  static constexpr auto fields =
      std::make_tuple(field("exported_count", &R::exported_count), field("file_size_bytes", &R::file_size_bytes),
                      field("success", &R::success), field("file_path", &R::file_path));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::ExportLogsResponse);

template <>
struct halvo::json::Record<halvo::log::ConfigUpdateResponse> {
  using R = halvo::log::ConfigUpdateResponse;
  static constexpr std::string_view name = "ConfigUpdateResponse";
  static constexpr auto fields = std::make_tuple(field("success", &R::success), field("message", &R::message));
};
HALVO_JSON_EXTERN_RECORD(halvo::log::ConfigUpdateResponse);
