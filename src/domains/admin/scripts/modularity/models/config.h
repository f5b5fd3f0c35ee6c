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
      HALVO_FIELD(T, loc), HALVO_FIELD(T, warning), HALVO_FIELD(T, critical),
      HALVO_FIELD(T, complexity), HALVO_FIELD(T, coupling), HALVO_FIELD(T, cohesion),
      HALVO_FIELD(T, risk_score_critical), HALVO_FIELD(T, risk_score_high),
      HALVO_FIELD(T, risk_score_medium));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::Thresholds);

template <>
struct halvo::json::Record<halvo::modularity::ExtensionConfig> {
  using T = halvo::modularity::ExtensionConfig;
  static constexpr std::string_view name = "ExtensionConfig";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(T, relevant), HALVO_FIELD(T, excluded), HALVO_FIELD(T, priority));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::ExtensionConfig);

template <>
struct halvo::json::Record<halvo::modularity::AnalysisConfig> {
  using T = halvo::modularity::AnalysisConfig;
  static constexpr std::string_view name = "AnalysisConfig";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(T, max_results), HALVO_FIELD(T, include_metrics),
                      HALVO_FIELD(T, include_trends), HALVO_FIELD(T, show_details));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::AnalysisConfig);

template <>
struct halvo::json::Record<halvo::modularity::RiskWeights> {
  using T = halvo::modularity::RiskWeights;
  static constexpr std::string_view name = "RiskWeights";
  static constexpr auto fields = std::make_tuple(HALVO_FIELD(T, size), HALVO_FIELD(T, complexity),
                                                 HALVO_FIELD(T, coupling), HALVO_FIELD(T, cohesion));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::RiskWeights);

template <>
struct halvo::json::Record<halvo::modularity::ModularityConfig> {
  using T = halvo::modularity::ModularityConfig;
  static constexpr std::string_view name = "ModularityConfig";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(T, thresholds), HALVO_FIELD(T, extensions),
                      HALVO_FIELD(T, analysis), HALVO_FIELD(T, risk_weights));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::ModularityConfig);
