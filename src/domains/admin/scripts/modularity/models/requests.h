/*
 * Describes three request shapes and how they map to JSON. Two of them carry a complete
 * ModularityConfig by value, so these requests bring their own settings and do not lean on shared
 * state; the graph request has no config and steers by its folder and patterns. The optional
 * members keep "not given" apart from a given value, even an empty list or false.
 */
#pragma once
// The `request` arguments of the analysis and graph commands.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "domains/admin/scripts/modularity/models/config.h"
#include "support/json/json.h"

namespace halvo::modularity {

// The files are named one by one here, so there are no patterns to apply; the directory request
// below starts from roots instead.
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
  // As optionals, no list and an empty list are different values; code that reads them has to test
  // for presence before it looks at the content.
  std::optional<std::vector<std::string>> include_patterns;
  std::optional<std::vector<std::string>> exclude_patterns;
  std::optional<std::uint64_t> max_depth;
  std::optional<bool> analyze_dependencies;
  std::optional<bool> analyze_complexity;
  std::optional<bool> analyze_cohesion;
};

}  // namespace halvo::modularity

// HALVO_FIELD takes the JSON key from the member's name, so renaming a member here changes what
// callers have to send.
template <>
struct halvo::json::Record<halvo::modularity::ModularityRequest> {
  using T = halvo::modularity::ModularityRequest;
  static constexpr std::string_view name = "ModularityRequest";
  static constexpr auto fields = std::make_tuple(HALVO_FIELD(T, files), HALVO_FIELD(T, config));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::ModularityRequest);

template <>
struct halvo::json::Record<halvo::modularity::DirectoryModularityRequest> {
  using T = halvo::modularity::DirectoryModularityRequest;
  static constexpr std::string_view name = "DirectoryModularityRequest";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(T, roots), HALVO_FIELD(T, include_patterns),
                      HALVO_FIELD(T, exclude_patterns), HALVO_FIELD(T, config));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::DirectoryModularityRequest);

template <>
struct halvo::json::Record<halvo::modularity::CargoDependencyGraphRequest> {
  using T = halvo::modularity::CargoDependencyGraphRequest;
  static constexpr std::string_view name = "CargoDependencyGraphRequest";
  static constexpr auto fields = std::make_tuple(
      HALVO_FIELD(T, target_directory), HALVO_FIELD(T, include_patterns),
      HALVO_FIELD(T, exclude_patterns), HALVO_FIELD(T, max_depth),
      HALVO_FIELD(T, analyze_dependencies), HALVO_FIELD(T, analyze_complexity),
      HALVO_FIELD(T, analyze_cohesion));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::CargoDependencyGraphRequest);
