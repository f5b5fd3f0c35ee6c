/*
 * Turns analysis methods into their display names and lower-case request words into methods, and
 * instantiates the JSON support for the result records. The two directions use different
 * spellings: the word "ast" parses to Ast, whose name is "Ast", and that name parsed again gives
 * Regex.
 */
#include "domains/admin/code_analysis/code_scalability/models/scalability_records.h"

namespace halvo::code_scalability {

std::string_view method_name(AnalysisMethod m) {
  switch (m) {
    case AnalysisMethod::Regex: return "Regex";
    case AnalysisMethod::Fuzzy: return "Fuzzy";
    case AnalysisMethod::Ast: return "Ast";
    case AnalysisMethod::Semantic: return "Semantic";
    case AnalysisMethod::Structural: return "Structural";
  }
  // Reached only by a value outside the enumerators, since each case above returns.
  return "Regex";
}

// The result is as long as the input and keeps repeats: {"ast", "AST", "ast"} gives Ast, Regex,
// Ast.
std::vector<AnalysisMethod> parse_analysis_methods(const std::vector<std::string>& names) {
  std::vector<AnalysisMethod> out;
  out.reserve(names.size());
  for (const auto& n : names) {
    if (n == "fuzzy") out.push_back(AnalysisMethod::Fuzzy);
    else if (n == "ast") out.push_back(AnalysisMethod::Ast);
    else if (n == "semantic") out.push_back(AnalysisMethod::Semantic);
    else if (n == "structural") out.push_back(AnalysisMethod::Structural);
    else out.push_back(AnalysisMethod::Regex);
  }
  return out;
}

}  // namespace halvo::code_scalability

// One instance for each extern record in the header; a record added there needs its line here.
HALVO_JSON_RECORD_INSTANCE(halvo::code_scalability::AnalysisMetadata);
HALVO_JSON_RECORD_INSTANCE(halvo::code_scalability::FunctionLocation);
HALVO_JSON_RECORD_INSTANCE(halvo::code_scalability::DuplicateFunction);
HALVO_JSON_RECORD_INSTANCE(halvo::code_scalability::PatternLocation);
HALVO_JSON_RECORD_INSTANCE(halvo::code_scalability::SimilarPattern);
HALVO_JSON_RECORD_INSTANCE(halvo::code_scalability::RefactoringOpportunity);
HALVO_JSON_RECORD_INSTANCE(halvo::code_scalability::ComplexityMetrics);
HALVO_JSON_RECORD_INSTANCE(halvo::code_scalability::Recommendation);
HALVO_JSON_RECORD_INSTANCE(halvo::code_scalability::ScalabilityResult);
