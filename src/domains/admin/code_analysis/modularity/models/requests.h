#pragma once
// The `request` arguments of the analysis and graph commands.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "domains/admin/code_analysis/modularity/models/config.h"
#include "support/json/json.h"

namespace halvo::modularity {

struct ModularityRequest {
  std::vector<std::string> files;
  ModularityConfig config;
};

struct DirectoryModularityRequest {
  std::vector<std::string> roots;
  std::optional<std::vector<std::string>> include_patterns;  // none: the default include list
  std::optional<std::vector<std::string>> exclude_patterns;  // added to the default exclude list
  ModularityConfig config;
};

// Only the folder and the two pattern lists have an effect; the rest is read
// and carried for the front end.
struct CargoDependencyGraphRequest {
  std::string target_directory;
  std::optional<std::vector<std::string>> include_patterns;
  std::optional<std::vector<std::string>> exclude_patterns;
  std::optional<std::uint64_t> max_depth;
  std::optional<bool> analyze_dependencies;
  std::optional<bool> analyze_complexity;
  std::optional<bool> analyze_cohesion;
};

}  // namespace halvo::modularity

HALVO_JSON_EXTERN_RECORD_OF(halvo::modularity, ModularityRequest, HALVO_FIELDS(files, config));

HALVO_JSON_EXTERN_RECORD_OF(halvo::modularity, DirectoryModularityRequest,
                            HALVO_FIELDS(roots, include_patterns, exclude_patterns, config));

HALVO_JSON_EXTERN_RECORD_OF(halvo::modularity, CargoDependencyGraphRequest,
                            HALVO_FIELDS(target_directory, include_patterns, exclude_patterns, max_depth,
                                         analyze_dependencies, analyze_complexity, analyze_cohesion));
