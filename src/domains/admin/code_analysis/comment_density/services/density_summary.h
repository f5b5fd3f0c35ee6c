#pragma once
// The totals of a run, the per-language summaries of a directory run and the
// ratio bands of its files.
#include <vector>

#include "domains/admin/code_analysis/comment_density/models/analysis_config.h"
#include "domains/admin/code_analysis/comment_density/models/results.h"

namespace halvo::comment_density {

// Totals over all records (counts and averages over the Success ones); the
// ratio distribution is left at zero.
AnalysisSummary summarize_density(const std::vector<FileAnalysis>& records);

// One summary per file_type of the Success records, "unknown" left out; in
// order of first appearance.
std::vector<LanguageDensitySummary> summarize_languages(const std::vector<FileAnalysis>& records,
                                                        const AnalysisConfig& config);

// The records not skipped, banded by density against their language's
// recommended coverage.
RatioDistribution ratio_distribution_of(const std::vector<FileAnalysis>& records, const AnalysisConfig& config);

}  // namespace halvo::comment_density
