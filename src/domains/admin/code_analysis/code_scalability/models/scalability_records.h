#pragma once
// The records of a code-scalability analysis: the analysis methods, the
// settings of one run and the result tree a run answers (and the report
// command reads back). Every field is required when read; keys are written in
// declaration order.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/json/json.h"

namespace halvo::code_scalability {

enum class AnalysisMethod { Regex = 0, Fuzzy = 1, Ast = 2, Semantic = 3, Structural = 4 };

// "Regex", "Fuzzy", "Ast", "Semantic", "Structural".
std::string_view method_name(AnalysisMethod m);

// One method per name, in order: "regex", "fuzzy", "ast", "semantic" and
// "structural" compared exactly; every other text (a capitalised name, "")
// stands for Regex.
std::vector<AnalysisMethod> parse_analysis_methods(const std::vector<std::string>& names);

// The settings of one run, built from the command arguments; no JSON form.
struct ScalabilityRequest {
  std::string target_path;  // resolved, "/" as the only separator
  std::vector<std::string> include_patterns;
  std::vector<std::string> exclude_patterns;
  std::vector<AnalysisMethod> analysis_methods;
  double similarity_threshold = 0.8;
  std::uint64_t max_file_size = 1048576;
  bool include_node_modules = false;
  bool analyze_ts = false;
  bool analyze_rust = false;
  bool analyze_other = false;
};

struct AnalysisMetadata {
  std::uint64_t total_files = 0;
  std::uint64_t total_lines = 0;
  std::uint64_t duration = 0;
  std::string timestamp;
  std::vector<std::string> methods_used;
  bool operator==(const AnalysisMetadata&) const = default;
};

struct FunctionLocation {
  std::string file_path;
  std::uint64_t line = 1;
  std::uint64_t column = 1;
  std::string content;
  std::uint64_t length = 0;
  bool operator==(const FunctionLocation&) const = default;
};

struct DuplicateFunction {
  std::string name;
  std::string signature;
  std::vector<FunctionLocation> locations;
  double similarity = 0.0;
  std::string suggested_refactoring;
  bool operator==(const DuplicateFunction&) const = default;
};

struct PatternLocation {
  std::string file_path;
  std::uint64_t start_line = 1;
  std::uint64_t end_line = 1;
  std::string content;
  bool operator==(const PatternLocation&) const = default;
};

struct SimilarPattern {
  std::string pattern_type;
  std::string description;
  std::vector<PatternLocation> locations;
  double similarity = 0.0;
  std::string suggested_abstraction;
  bool operator==(const SimilarPattern&) const = default;
};

struct RefactoringOpportunity {
  std::string opportunity_type;
  std::string description;
  std::vector<std::string> affected_files;
  std::uint8_t estimated_effort = 0;
  std::uint8_t potential_impact = 0;
  std::uint8_t priority = 0;
  std::string suggested_implementation;
  bool operator==(const RefactoringOpportunity&) const = default;
};

struct ComplexityMetrics {
  std::map<std::string, std::uint32_t> cyclomatic_complexity;
  std::map<std::string, std::vector<std::uint64_t>> function_lengths;
  std::map<std::string, std::uint32_t> nesting_depth;
  double duplication_percentage = 0.0;
  double average_function_length = 0.0;
  std::vector<std::string> high_complexity_files;
  bool operator==(const ComplexityMetrics&) const = default;
};

struct Recommendation {
  std::string recommendation_type;
  std::string title;
  std::string description;
  std::vector<std::string> related_files;
  std::vector<std::string> action_items;
  std::string estimated_time;
  bool operator==(const Recommendation&) const = default;
};

struct ScalabilityResult {
  AnalysisMetadata metadata;
  std::vector<DuplicateFunction> duplicate_functions;
  std::vector<SimilarPattern> similar_patterns;
  std::vector<RefactoringOpportunity> refactoring_opportunities;
  ComplexityMetrics complexity_metrics;
  std::vector<Recommendation> recommendations;
  bool operator==(const ScalabilityResult&) const = default;
};

}  // namespace halvo::code_scalability

template <>
struct halvo::json::Record<halvo::code_scalability::AnalysisMetadata> {
  using R = halvo::code_scalability::AnalysisMetadata;
  static constexpr std::string_view name = "AnalysisMetadata";
  static constexpr auto fields =
      std::make_tuple(field("total_files", &R::total_files), field("total_lines", &R::total_lines),
                      field("duration", &R::duration), field("timestamp", &R::timestamp),
                      field("methods_used", &R::methods_used));
};
HALVO_JSON_EXTERN_RECORD(halvo::code_scalability::AnalysisMetadata);

template <>
struct halvo::json::Record<halvo::code_scalability::FunctionLocation> {
  using R = halvo::code_scalability::FunctionLocation;
  static constexpr std::string_view name = "FunctionLocation";
  static constexpr auto fields =
      std::make_tuple(field("file_path", &R::file_path), field("line", &R::line), field("column", &R::column),
                      field("content", &R::content), field("length", &R::length));
};
HALVO_JSON_EXTERN_RECORD(halvo::code_scalability::FunctionLocation);

template <>
struct halvo::json::Record<halvo::code_scalability::DuplicateFunction> {
  using R = halvo::code_scalability::DuplicateFunction;
  static constexpr std::string_view name = "DuplicateFunction";
  static constexpr auto fields =
      std::make_tuple(field("name", &R::name), field("signature", &R::signature), field("locations", &R::locations),
                      field("similarity", &R::similarity), field("suggested_refactoring", &R::suggested_refactoring));
};
HALVO_JSON_EXTERN_RECORD(halvo::code_scalability::DuplicateFunction);

template <>
struct halvo::json::Record<halvo::code_scalability::PatternLocation> {
  using R = halvo::code_scalability::PatternLocation;
  static constexpr std::string_view name = "PatternLocation";
  static constexpr auto fields =
      std::make_tuple(field("file_path", &R::file_path), field("start_line", &R::start_line),
                      field("end_line", &R::end_line), field("content", &R::content));
};
HALVO_JSON_EXTERN_RECORD(halvo::code_scalability::PatternLocation);

template <>
struct halvo::json::Record<halvo::code_scalability::SimilarPattern> {
  using R = halvo::code_scalability::SimilarPattern;
  static constexpr std::string_view name = "SimilarPattern";
  static constexpr auto fields =
      std::make_tuple(field("pattern_type", &R::pattern_type), field("description", &R::description),
                      field("locations", &R::locations), field("similarity", &R::similarity),
                      field("suggested_abstraction", &R::suggested_abstraction));
};
HALVO_JSON_EXTERN_RECORD(halvo::code_scalability::SimilarPattern);

template <>
struct halvo::json::Record<halvo::code_scalability::RefactoringOpportunity> {
  using R = halvo::code_scalability::RefactoringOpportunity;
  static constexpr std::string_view name = "RefactoringOpportunity";
  static constexpr auto fields = std::make_tuple(
      field("opportunity_type", &R::opportunity_type), field("description", &R::description),
      field("affected_files", &R::affected_files), field("estimated_effort", &R::estimated_effort),
      field("potential_impact", &R::potential_impact), field("priority", &R::priority),
      field("suggested_implementation", &R::suggested_implementation));
};
HALVO_JSON_EXTERN_RECORD(halvo::code_scalability::RefactoringOpportunity);

template <>
struct halvo::json::Record<halvo::code_scalability::ComplexityMetrics> {
  using R = halvo::code_scalability::ComplexityMetrics;
  static constexpr std::string_view name = "ComplexityMetrics";
  static constexpr auto fields = std::make_tuple(
      field("cyclomatic_complexity", &R::cyclomatic_complexity), field("function_lengths", &R::function_lengths),
      field("nesting_depth", &R::nesting_depth), field("duplication_percentage", &R::duplication_percentage),
      field("average_function_length", &R::average_function_length),
      field("high_complexity_files", &R::high_complexity_files));
};
HALVO_JSON_EXTERN_RECORD(halvo::code_scalability::ComplexityMetrics);

template <>
struct halvo::json::Record<halvo::code_scalability::Recommendation> {
  using R = halvo::code_scalability::Recommendation;
  static constexpr std::string_view name = "Recommendation";
  static constexpr auto fields = std::make_tuple(
      field("recommendation_type", &R::recommendation_type), field("title", &R::title),
      field("description", &R::description), field("related_files", &R::related_files),
      field("action_items", &R::action_items), field("estimated_time", &R::estimated_time));
};
HALVO_JSON_EXTERN_RECORD(halvo::code_scalability::Recommendation);

template <>
struct halvo::json::Record<halvo::code_scalability::ScalabilityResult> {
  using R = halvo::code_scalability::ScalabilityResult;
  static constexpr std::string_view name = "ScalabilityResult";
  static constexpr auto fields = std::make_tuple(
      field("metadata", &R::metadata), field("duplicate_functions", &R::duplicate_functions),
      field("similar_patterns", &R::similar_patterns), field("refactoring_opportunities", &R::refactoring_opportunities),
      field("complexity_metrics", &R::complexity_metrics), field("recommendations", &R::recommendations));
};
HALVO_JSON_EXTERN_RECORD(halvo::code_scalability::ScalabilityResult);
