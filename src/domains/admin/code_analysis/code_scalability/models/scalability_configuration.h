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

HALVO_JSON_EXTERN_RECORD_OF(halvo::code_scalability, FileTypeAnalysis, HALVO_FIELDS(typescript, rust, other));

HALVO_JSON_EXTERN_RECORD_OF(halvo::code_scalability, ScalabilityConfiguration,
                            HALVO_FIELDS(default_analysis_methods, default_similarity_threshold, default_max_file_size,
                                         default_include_patterns, default_exclude_patterns,
                                         default_include_node_modules, default_file_type_analysis));
