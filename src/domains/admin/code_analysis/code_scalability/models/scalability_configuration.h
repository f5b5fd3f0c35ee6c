#pragma once
// The stored default settings of the code-scalability screen. Every field is
// required when read; the built-in values come from
// default_scalability_configuration().
#include <cstdint>
#include <string>
#include <vector>

#include "support/json/json.h"

namespace halvo::code_scalability {

struct FileTypeAnalysis {
  bool typescript = true;
  bool rust = true;
  bool other = true;
  bool operator==(const FileTypeAnalysis&) const = default;
};

struct ScalabilityConfiguration {
  std::vector<std::string> default_analysis_methods;
  double default_similarity_threshold = 0.8;
  std::uint64_t default_max_file_size = 1048576;
  std::vector<std::string> default_include_patterns;
  std::vector<std::string> default_exclude_patterns;
  bool default_include_node_modules = false;
  FileTypeAnalysis default_file_type_analysis;
  bool operator==(const ScalabilityConfiguration&) const = default;
};

// Methods regex, fuzzy, structural; threshold 0.8; 1 MiB; the TypeScript,
// Rust and JavaScript extensions; the usual build and dependency folders
// excluded; node_modules off; every file kind on.
ScalabilityConfiguration default_scalability_configuration();

}  // namespace halvo::code_scalability

template <>
struct halvo::json::Record<halvo::code_scalability::FileTypeAnalysis> {
  using R = halvo::code_scalability::FileTypeAnalysis;
  static constexpr std::string_view name = "FileTypeAnalysis";
  static constexpr auto fields =
      std::make_tuple(field("typescript", &R::typescript), field("rust", &R::rust), field("other", &R::other));
};
HALVO_JSON_EXTERN_RECORD(halvo::code_scalability::FileTypeAnalysis);

template <>
struct halvo::json::Record<halvo::code_scalability::ScalabilityConfiguration> {
  using R = halvo::code_scalability::ScalabilityConfiguration;
  static constexpr std::string_view name = "ScalabilityConfiguration";
  static constexpr auto fields = std::make_tuple(
      field("default_analysis_methods", &R::default_analysis_methods),
      field("default_similarity_threshold", &R::default_similarity_threshold),
      field("default_max_file_size", &R::default_max_file_size),
      field("default_include_patterns", &R::default_include_patterns),
      field("default_exclude_patterns", &R::default_exclude_patterns),
      field("default_include_node_modules", &R::default_include_node_modules),
      field("default_file_type_analysis", &R::default_file_type_analysis));
};
HALVO_JSON_EXTERN_RECORD(halvo::code_scalability::ScalabilityConfiguration);
