/*
 * Turns the lists and metrics of a run into advice records with fixed wording, filling in counts,
 * file paths and the duplication percentage. Each builder tests its inputs one after another and
 * appends in that order, so empty inputs and low metrics give an empty list. Both builders take
 * the files of duplicates and patterns from one shared helper, which sizes its result first and
 * then copies, on worker threads when the list is long. The order of the paths is the same either
 * way.
 */
#include "domains/admin/code_analysis/code_scalability/analysis/recommendations.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/shell/spread.h"
#include "support/json/numbers.h"

namespace halvo::code_scalability {
namespace {

// The file of every location, in order, repeats kept. A long list is copied in
// stretches of findings on the blocking workers, each into its own room.
template <class Finding>
std::vector<std::string> location_files(const std::vector<Finding>& findings) {
  // Counted in findings, not in locations. Up to this many are copied on the calling thread.
  constexpr std::size_t kStretch = 2048;
  // Rounds up, so a last partial stretch is counted: 5000 findings give 3 stretches, 4096 give 2
  // and none give 0.
  const std::size_t stretches = (findings.size() + kStretch - 1) / kStretch;
  // One slot more than there are stretches: slot 0 stays 0 as the first start, and the last slot
  // ends up as the total.
  std::vector<std::size_t> room(stretches + 1, 0);
  // The locations of stretch k are counted in slot k + 1, so that the running sum below turns slot
  // k into that stretch's start.
  for (std::size_t i = 0; i < findings.size(); ++i) room[i / kStretch + 1] += findings[i].locations.size();
  // Counts of 3000, 2048 and 10 turn {0, 3000, 2048, 10} into {0, 3000, 5048, 5058}: stretch 1
  // then fills places 3000 to 5047.
  for (std::size_t k = 0; k < stretches; ++k) room[k + 1] += room[k];
  // Full size before any copying starts: the workers assign to strings that already exist, and
  // nothing may resize the vector while they run.
  std::vector<std::string> out(room[stretches]);
  // Each stretch writes only from its own start up to the next one's, so the workers need no lock.
  // The lambda holds references to locals, so every stretch must be finished before this function
  // returns.
  auto copy = [&](std::size_t k) {
    std::size_t at = room[k];
    for (std::size_t i = k * kStretch; i < std::min(findings.size(), (k + 1) * kStretch); ++i)
      for (const auto& l : findings[i].locations) out[at++] = l.file_path;
  };
  if (stretches > 1) {
    shell::spread_over_workers(stretches, copy);
  } else if (stretches == 1) {
    // A single stretch is not worth handing to workers. With no findings neither branch runs and
    // the empty vector is returned.
    copy(0);
  }
  return out;
}

}  // namespace

std::vector<Recommendation> build_scalability_recommendations(const std::vector<DuplicateFunction>& duplicates,
                                                              const std::vector<SimilarPattern>& patterns,
                                                              const std::vector<std::string>& findings,
                                                              const ComplexityMetrics& metrics) {
  std::vector<Recommendation> out;
  // The number in the text counts records, while the related files have one entry per location, so
  // the two can differ.
  if (!duplicates.empty())
    out.push_back(Recommendation{
        .recommendation_type = "refactoring",
        .title = "Extract Duplicate Functions",
        .description = fmt::format("Found {} duplicate functions that can be extracted into shared utilities",
                                   duplicates.size()),
        .related_files = location_files(duplicates),
        .action_items = {"Identify common functionality", "Create shared utility functions", "Update all call sites"},
        .estimated_time = "2-4 hours",
    });
  if (!patterns.empty())
    out.push_back(Recommendation{
        .recommendation_type = "abstraction",
        .title = "Create Abstractions for Common Patterns",
        .description = fmt::format("Found {} similar patterns that can be abstracted", patterns.size()),
        .related_files = location_files(patterns),
        .action_items = {"Identify common patterns", "Create abstract base classes or traits",
                         "Refactor existing code to use abstractions"},
        .estimated_time = "4-8 hours",
    });
  // The findings are plain strings with no separate field for a file, so the related files stay
  // empty.
  if (!findings.empty())
    out.push_back(Recommendation{
        .recommendation_type = "code_quality",
        .title = "Improve Code Structure",
        .description = fmt::format("Found {} structural issues that need attention", findings.size()),
        .related_files = {},
        .action_items = {"Break down long functions", "Reduce nesting depth", "Improve code organization"},
        .estimated_time = "1-2 hours",
    });
  // Exactly 20.0 adds nothing. The test uses the unrounded value, so 20.04 passes and is shown as
  // 20.0.
  if (metrics.duplication_percentage > 20.0)  // false for NaN too
    out.push_back(Recommendation{
        .recommendation_type = "maintenance",
        .title = "High Code Duplication Detected",
        .description = fmt::format("Code duplication is {}%, consider refactoring",
                                   json::format_fixed(metrics.duplication_percentage, 1)),
        .related_files = {},
        .action_items = {"Review duplicate code sections", "Create shared utilities", "Establish coding standards"},
        .estimated_time = "3-6 hours",
    });
  return out;
}

std::vector<RefactoringOpportunity> build_refactoring_opportunities(const std::vector<DuplicateFunction>& duplicates,
                                                                    const std::vector<SimilarPattern>& patterns,
                                                                    const ComplexityMetrics& metrics) {
  std::vector<RefactoringOpportunity> out;
  // One record per path, in the order the container yields them. They come before the duplicate
  // record although that has priority 1 and these have 2: the list is not sorted by priority.
  for (const auto& [path, count] : metrics.cyclomatic_complexity) {
    // A count of 10 is still skipped; 11 is the first to be reported.
    if (count <= 10) continue;
    out.push_back(RefactoringOpportunity{
        .opportunity_type = "complexity_reduction",
        .description = fmt::format("High cyclomatic complexity ({}) in {}", count, path),
        .affected_files = {path},
        .estimated_effort = 3,
        .potential_impact = 4,
        .priority = 2,
        .suggested_implementation = "Break down complex functions into smaller, more focused functions",
    });
  }
  if (!duplicates.empty())
    out.push_back(RefactoringOpportunity{
        .opportunity_type = "duplication_elimination",
        .description = fmt::format("Eliminate {} duplicate functions", duplicates.size()),
        .affected_files = location_files(duplicates),
        .estimated_effort = 4,
        .potential_impact = 5,
        .priority = 1,
        .suggested_implementation = "Extract common functionality into shared utility functions",
    });
  if (!patterns.empty())
    out.push_back(RefactoringOpportunity{
        .opportunity_type = "pattern_abstraction",
        .description = fmt::format("Abstract {} similar patterns", patterns.size()),
        .affected_files = location_files(patterns),
        .estimated_effort = 5,
        .potential_impact = 4,
        .priority = 2,
        .suggested_implementation = "Create abstract base classes or traits for common patterns",
    });
  return out;
}

}  // namespace halvo::code_scalability
