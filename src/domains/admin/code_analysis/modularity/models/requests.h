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

template <>
struct halvo::json::Record<halvo::modularity::ModularityRequest> {
  using T = halvo::modularity::ModularityRequest;
  static constexpr std::string_view name = "ModularityRequest";
  static constexpr auto fields = std::make_tuple(field("files", &T::files), field("config", &T::config));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::ModularityRequest);

template <>
struct halvo::json::Record<halvo::modularity::DirectoryModularityRequest> {
  using T = halvo::modularity::DirectoryModularityRequest;
  static constexpr std::string_view name = "DirectoryModularityRequest";
  static constexpr auto fields =
      std::make_tuple(field("roots", &T::roots), field("include_patterns", &T::include_patterns),
                      field("exclude_patterns", &T::exclude_patterns), field("config", &T::config));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::DirectoryModularityRequest);

template <>
struct halvo::json::Record<halvo::modularity::CargoDependencyGraphRequest> {
  using T = halvo::modularity::CargoDependencyGraphRequest;
  static constexpr std::string_view name = "CargoDependencyGraphRequest";
  static constexpr auto fields = std::make_tuple(
      field("target_directory", &T::target_directory), field("include_patterns", &T::include_patterns),
      field("exclude_patterns", &T::exclude_patterns), field("max_depth", &T::max_depth),
      field("analyze_dependencies", &T::analyze_dependencies), field("analyze_complexity", &T::analyze_complexity),
      field("analyze_cohesion", &T::analyze_cohesion));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::CargoDependencyGraphRequest);
