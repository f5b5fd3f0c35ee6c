#pragma once
// The settings of a modularity analysis: grading limits, extension lists,
// result switches the front end keeps, and the weights of the risk score.
// Every field is required on input, at every level; nothing is topped up
// from the built-in values.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "support/json/json.h"

namespace halvo::modularity {

struct Thresholds {
  std::uint64_t loc = 0;
  std::uint64_t warning = 0;
  std::uint64_t critical = 0;
  std::uint64_t complexity = 0;
  double coupling = 0;
  double cohesion = 0;
  double risk_score_critical = 0;
  double risk_score_high = 0;
  double risk_score_medium = 0;
  bool operator==(const Thresholds&) const = default;
};

// Extensions without the dot, in lower case.
struct ExtensionConfig {
  std::vector<std::string> relevant;
  std::vector<std::string> excluded;
  std::vector<std::string> priority;
  bool operator==(const ExtensionConfig&) const = default;
};

// Carried for the front end; no decision of the analysis reads it.
struct AnalysisConfig {
  std::uint64_t max_results = 0;
  bool include_metrics = false;
  bool include_trends = false;
  bool show_details = false;
  bool operator==(const AnalysisConfig&) const = default;
};

struct RiskWeights {
  double size = 0;
  double complexity = 0;
  double coupling = 0;
  double cohesion = 0;
  bool operator==(const RiskWeights&) const = default;
};

struct ModularityConfig {
  Thresholds thresholds;
  ExtensionConfig extensions;
  AnalysisConfig analysis;
  RiskWeights risk_weights;
  bool operator==(const ModularityConfig&) const = default;
};

// The built-in configuration, built anew on every call.
ModularityConfig default_modularity_config();

// The extension of a file name as the extension lists compare it: the text
// after the last dot of the last component ("/" and "\" both separate),
// lower-cased; empty when the name has no dot or only a leading one.
std::string lowercase_extension(std::string_view path);

// Whether `path` has an extension at all (a name ending in a dot has an empty one).
bool has_extension(std::string_view path);

}  // namespace halvo::modularity

template <>
struct halvo::json::Record<halvo::modularity::Thresholds> {
  using T = halvo::modularity::Thresholds;
  static constexpr std::string_view name = "Thresholds";
  static constexpr auto fields = std::make_tuple(
      field("loc", &T::loc), field("warning", &T::warning), field("critical", &T::critical),
      field("complexity", &T::complexity), field("coupling", &T::coupling), field("cohesion", &T::cohesion),
      field("risk_score_critical", &T::risk_score_critical), field("risk_score_high", &T::risk_score_high),
      field("risk_score_medium", &T::risk_score_medium));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::Thresholds);

template <>
struct halvo::json::Record<halvo::modularity::ExtensionConfig> {
  using T = halvo::modularity::ExtensionConfig;
  static constexpr std::string_view name = "ExtensionConfig";
  static constexpr auto fields =
      std::make_tuple(field("relevant", &T::relevant), field("excluded", &T::excluded), field("priority", &T::priority));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::ExtensionConfig);

template <>
struct halvo::json::Record<halvo::modularity::AnalysisConfig> {
  using T = halvo::modularity::AnalysisConfig;
  static constexpr std::string_view name = "AnalysisConfig";
  static constexpr auto fields =
      std::make_tuple(field("max_results", &T::max_results), field("include_metrics", &T::include_metrics),
                      field("include_trends", &T::include_trends), field("show_details", &T::show_details));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::AnalysisConfig);

template <>
struct halvo::json::Record<halvo::modularity::RiskWeights> {
  using T = halvo::modularity::RiskWeights;
  static constexpr std::string_view name = "RiskWeights";
  static constexpr auto fields = std::make_tuple(field("size", &T::size), field("complexity", &T::complexity),
                                                 field("coupling", &T::coupling), field("cohesion", &T::cohesion));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::RiskWeights);

template <>
struct halvo::json::Record<halvo::modularity::ModularityConfig> {
  using T = halvo::modularity::ModularityConfig;
  static constexpr std::string_view name = "ModularityConfig";
  static constexpr auto fields =
      std::make_tuple(field("thresholds", &T::thresholds), field("extensions", &T::extensions),
                      field("analysis", &T::analysis), field("risk_weights", &T::risk_weights));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::ModularityConfig);
