#pragma once
// The requests of the two analysis commands: an explicit list of files, or
// root folders with glob patterns.
#include <optional>
#include <string>
#include <vector>

#include "domains/admin/code_analysis/comment_density/models/analysis_config.h"
#include "support/json/json.h"

namespace halvo::comment_density {

struct AnalysisRequest {
  std::vector<std::string> file_paths;
  AnalysisConfig config;
  bool include_details = false;  // carried, not consulted
};

struct DirectoryAnalysisRequest {
  std::vector<std::string> roots;  // empty: "."
  std::vector<std::string> include_patterns;
  std::vector<std::string> exclude_patterns;
  bool use_defaults = false;     // empty pattern lists take the built-in ones
  bool include_details = false;  // carried, not consulted
  std::optional<AnalysisConfig> config;  // none: the default configuration
};

}  // namespace halvo::comment_density

template <>
struct halvo::json::Record<halvo::comment_density::AnalysisRequest> {
  using T = halvo::comment_density::AnalysisRequest;
  static constexpr std::string_view name = "AnalysisRequest";
  static constexpr auto fields = std::make_tuple(field("file_paths", &T::file_paths), field("config", &T::config),
                                                 field("include_details", &T::include_details));
};
HALVO_JSON_EXTERN_RECORD(halvo::comment_density::AnalysisRequest);

template <>
struct halvo::json::Record<halvo::comment_density::DirectoryAnalysisRequest> {
  using T = halvo::comment_density::DirectoryAnalysisRequest;
  static constexpr std::string_view name = "DirectoryAnalysisRequest";
  static constexpr auto fields =
      std::make_tuple(field("roots", &T::roots), field("include_patterns", &T::include_patterns),
                      field("exclude_patterns", &T::exclude_patterns), field("use_defaults", &T::use_defaults),
                      field("include_details", &T::include_details), field("config", &T::config));
};
HALVO_JSON_EXTERN_RECORD(halvo::comment_density::DirectoryAnalysisRequest);
