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

HALVO_JSON_EXTERN_RECORD_OF(halvo::modularity, Thresholds,
                            HALVO_FIELDS(loc, warning, critical, complexity, coupling, cohesion, risk_score_critical,
                                         risk_score_high, risk_score_medium));

HALVO_JSON_EXTERN_RECORD_OF(halvo::modularity, ExtensionConfig, HALVO_FIELDS(relevant, excluded, priority));

HALVO_JSON_EXTERN_RECORD_OF(halvo::modularity, AnalysisConfig,
                            HALVO_FIELDS(max_results, include_metrics, include_trends, show_details));

HALVO_JSON_EXTERN_RECORD_OF(halvo::modularity, RiskWeights, HALVO_FIELDS(size, complexity, coupling, cohesion));

HALVO_JSON_EXTERN_RECORD_OF(halvo::modularity, ModularityConfig,
                            HALVO_FIELDS(thresholds, extensions, analysis, risk_weights));
