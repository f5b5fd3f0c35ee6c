/*
 * Supplies the built-in settings used when none are stored, and holds the JSON instances of both
 * records.
 */
#include "domains/admin/code_analysis/code_scalability/models/scalability_configuration.h"

namespace halvo::code_scalability {

ScalabilityConfiguration default_scalability_configuration() {
  // A default-constructed record has empty method and pattern lists, so code that wants usable
  // defaults must call this function.
  return ScalabilityConfiguration{
      .default_analysis_methods = {"regex", "fuzzy", "structural"},
      .default_similarity_threshold = 0.8,
      .default_max_file_size = 1048576,
      .default_include_patterns = {"*.ts", "*.tsx", "*.rs", "*.js", "*.jsx"},
      .default_exclude_patterns = {"node_modules", "target", "dist", "build", ".git"},
      .default_include_node_modules = false,
      .default_file_type_analysis = {.typescript = true, .rust = true, .other = true},
  };
}

}  // namespace halvo::code_scalability

HALVO_JSON_RECORD_INSTANCE(halvo::code_scalability::FileTypeAnalysis);
HALVO_JSON_RECORD_INSTANCE(halvo::code_scalability::ScalabilityConfiguration);
