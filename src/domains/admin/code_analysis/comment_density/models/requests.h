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

HALVO_JSON_EXTERN_RECORD_OF(halvo::comment_density, AnalysisRequest, HALVO_FIELDS(file_paths, config, include_details));

HALVO_JSON_EXTERN_RECORD_OF(halvo::comment_density, DirectoryAnalysisRequest,
                            HALVO_FIELDS(roots, include_patterns, exclude_patterns, use_defaults, include_details,
                                         config));
