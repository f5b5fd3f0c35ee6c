/*
 * Holds plain data that passes from a run's settings to its result, with no behaviour beyond
 * comparison. A ScalabilityRequest is the input side and stays in memory, while ScalabilityResult
 * is the root that gathers the other records by value, so copying it copies the whole tree. The
 * field lists after the namespace give the records their JSON form. Struct and list have to be
 * changed together, because a member missing from its list would still count in == but not in the
 * JSON.
 */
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

// A new method has to be added to method_name and to parse_analysis_methods as well; until then
// the first answers "Regex" for it and the second never produces it.
enum class AnalysisMethod { Regex = 0, Fuzzy = 1, Ast = 2, Semantic = 3, Structural = 4 };

// "Regex", "Fuzzy", "Ast", "Semantic", "Structural".
std::string_view method_name(AnalysisMethod m);

// One method per name, in order: "regex", "fuzzy", "ast", "semantic" and
// "structural" compared exactly; every other text (a capitalised name, "")
// stands for Regex.
std::vector<AnalysisMethod> parse_analysis_methods(const std::vector<std::string>& names);

// The settings of one run, built from the command arguments; no JSON form.
struct ScalabilityRequest {
  // The resolving is done before the value is stored here; the struct itself neither checks nor
  // normalises it.
  std::string target_path;  // resolved, "/" as the only separator
  std::vector<std::string> include_patterns;
  std::vector<std::string> exclude_patterns;
  // Empty by default, which is not the same as Regex: parse_analysis_methods answers Regex for an
  // unknown name but nothing for an empty list.
  std::vector<AnalysisMethod> analysis_methods;
  // A fraction, not a percentage: 0.8 stands for 80 percent.
  double similarity_threshold = 0.8;
  // The default is 1024 * 1024.
  std::uint64_t max_file_size = 1048576;
  // This switch and the three after it start off, so a default request asks for none of these
  // extras.
  bool include_node_modules = false;
  bool analyze_ts = false;
  bool analyze_rust = false;
  bool analyze_other = false;
};

// Figures about the run as a whole. The methods are held as texts, not as AnalysisMethod values,
// so the type does not limit them to the five known names.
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
  // Line and column start at 1, so an unset location still reads as the first position of a file
  // and can't be told from a real one by these two fields.
  std::uint64_t line = 1;
  std::uint64_t column = 1;
  std::string content;
  std::uint64_t length = 0;
  bool operator==(const FunctionLocation&) const = default;
};

// One group of matching functions: the name and signature stand once for the group, and each place
// it occurs is an entry in locations. The comparison of similarity is exact, as for every double
// in these records, so 0.1 + 0.2 and 0.3 count as different.
struct DuplicateFunction {
  std::string name;
  std::string signature;
  std::vector<FunctionLocation> locations;
  double similarity = 0.0;
  std::string suggested_refactoring;
  bool operator==(const DuplicateFunction&) const = default;
};

// Spans a range of lines, where FunctionLocation marks a single point with a length; both ends
// start at 1.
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
  // The three scores are eight bits wide and hold 0 to 255. A larger number assigned to one wraps
  // silently, so 256 would become 0; limit a computed score before storing it.
  std::uint8_t estimated_effort = 0;
  std::uint8_t potential_impact = 0;
  std::uint8_t priority = 0;
  std::string suggested_implementation;
  bool operator==(const RefactoringOpportunity&) const = default;
};

// Three maps keyed by text beside the totals. std::map walks its keys in sorted order, so the
// order of entries does not depend on the order in which they were inserted. Reading a map with
// operator[] adds a zero entry for an absent key, which would then count in ==; use find for
// lookups.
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

// Holds the metadata and the metrics by value, so those types must be defined above it.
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

// The lists from here on repeat the members in the order of their structs. As the keys follow this
// order, moving a name changes the text that is written.
HALVO_JSON_EXTERN_RECORD_OF(halvo::code_scalability, AnalysisMetadata,
                            HALVO_FIELDS(total_files, total_lines, duration, timestamp, methods_used));

HALVO_JSON_EXTERN_RECORD_OF(halvo::code_scalability, FunctionLocation,
                            HALVO_FIELDS(file_path, line, column, content, length));

HALVO_JSON_EXTERN_RECORD_OF(halvo::code_scalability, DuplicateFunction,
                            HALVO_FIELDS(name, signature, locations, similarity, suggested_refactoring));

HALVO_JSON_EXTERN_RECORD_OF(halvo::code_scalability, PatternLocation,
                            HALVO_FIELDS(file_path, start_line, end_line, content));

HALVO_JSON_EXTERN_RECORD_OF(halvo::code_scalability, SimilarPattern,
                            HALVO_FIELDS(pattern_type, description, locations, similarity, suggested_abstraction));

HALVO_JSON_EXTERN_RECORD_OF(halvo::code_scalability, RefactoringOpportunity,
                            HALVO_FIELDS(opportunity_type, description, affected_files, estimated_effort,
                                         potential_impact, priority, suggested_implementation));

HALVO_JSON_EXTERN_RECORD_OF(halvo::code_scalability, ComplexityMetrics,
                            HALVO_FIELDS(cyclomatic_complexity, function_lengths, nesting_depth, duplication_percentage,
                                         average_function_length, high_complexity_files));

HALVO_JSON_EXTERN_RECORD_OF(halvo::code_scalability, Recommendation,
                            HALVO_FIELDS(recommendation_type, title, description, related_files, action_items,
                                         estimated_time));

HALVO_JSON_EXTERN_RECORD_OF(halvo::code_scalability, ScalabilityResult,
                            HALVO_FIELDS(metadata, duplicate_functions, similar_patterns, refactoring_opportunities,
                                         complexity_metrics, recommendations));
