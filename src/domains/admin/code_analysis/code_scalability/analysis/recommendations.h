#pragma once
// Advice drawn from the findings of a run; pure functions of their inputs.
#include <string>
#include <vector>

#include "domains/admin/code_analysis/code_scalability/models/scalability_records.h"

namespace halvo::code_scalability {

// At most four, in this order: duplicates found (refactoring), patterns found
// (abstraction), structural findings (code_quality), duplication above 20 %
// (maintenance).
std::vector<Recommendation> build_scalability_recommendations(const std::vector<DuplicateFunction>& duplicates,
                                                              const std::vector<SimilarPattern>& patterns,
                                                              const std::vector<std::string>& findings,
                                                              const ComplexityMetrics& metrics);

// One complexity_reduction per file whose cyclomatic count exceeds 10, then
// one duplication_elimination and one pattern_abstraction when there are
// duplicates or patterns.
std::vector<RefactoringOpportunity> build_refactoring_opportunities(const std::vector<DuplicateFunction>& duplicates,
                                                                    const std::vector<SimilarPattern>& patterns,
                                                                    const ComplexityMetrics& metrics);

}  // namespace halvo::code_scalability
