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

template <>
struct halvo::json::Record<halvo::comment_density::LanguageStandard> {
  using T = halvo::comment_density::LanguageStandard;
  static constexpr std::string_view name = "LanguageStandard";
  static constexpr auto fields =
      std::make_tuple(field("language", &T::language), field("recommended_coverage", &T::recommended_coverage),
                      field("description", &T::description), field("reasoning", &T::reasoning),
                      field("enabled", &T::enabled));
};
HALVO_JSON_EXTERN_RECORD(halvo::comment_density::LanguageStandard);

template <>
struct halvo::json::Record<halvo::comment_density::AnalysisConfig> {
  using T = halvo::comment_density::AnalysisConfig;
  static constexpr std::string_view name = "AnalysisConfig";
  static constexpr auto fields =
      std::make_tuple(field("min_file_size", &T::min_file_size), field("include_extensions", &T::include_extensions),
                      field("exclude_extensions", &T::exclude_extensions),
                      field("comment_patterns", &T::comment_patterns),
                      field("language_standards", &T::language_standards),
                      field("custom_standards_enabled", &T::custom_standards_enabled));
};
HALVO_JSON_EXTERN_RECORD(halvo::comment_density::AnalysisConfig);
