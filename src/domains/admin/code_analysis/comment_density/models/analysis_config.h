#pragma once
// The settings of a comment-density run and the per-language documentation
// standards they may carry. Read from the requests (object or positional
// array form) and echoed inside a result's metadata.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/json/json.h"

namespace halvo::comment_density {

struct LanguageStandard {
  std::string language;
  double recommended_coverage = 0;  // percent of lines
  std::string description;
  std::string reasoning;
  bool enabled = false;

  bool operator==(const LanguageStandard&) const = default;
};

struct AnalysisConfig {
  std::uint64_t min_file_size = 0;
  std::vector<std::string> include_extensions;
  std::vector<std::string> exclude_extensions;
  std::vector<std::string> comment_patterns;
  std::optional<std::vector<LanguageStandard>> language_standards;
  std::optional<bool> custom_standards_enabled;  // none counts as false

  bool operator==(const AnalysisConfig&) const = default;
};

}  // namespace halvo::comment_density

HALVO_JSON_EXTERN_RECORD_OF(halvo::comment_density, LanguageStandard,
                            HALVO_FIELDS(language, recommended_coverage, description, reasoning, enabled));

HALVO_JSON_EXTERN_RECORD_OF(halvo::comment_density, AnalysisConfig,
                            HALVO_FIELDS(min_file_size, include_extensions, exclude_extensions, comment_patterns,
                                         language_standards, custom_standards_enabled));
