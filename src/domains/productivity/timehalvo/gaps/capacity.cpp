/*
 * Weighs the hours requested for the days against the open shortfalls and reports a balance, a
 * deficit or a surplus. analyse_gap_capacity collects the shortfalls once and uses that set for
 * the total, the ranked breakdown and, in a surplus, the targets from suggest_surplus_targets.
 */
#include "domains/productivity/timehalvo/gaps/capacity.h"

#include <algorithm>
#include <cmath>

#include "support/result.h"

namespace halvo::gaps {

std::vector<WorkspaceSuggestion> suggest_surplus_targets(const OpenShortfalls& open, double surplus) {
  std::vector<WorkspaceSuggestion> out;
  double x = surplus;
  for (const auto& [pair, d] : open) {
    if (d < 5.0 && d > 0.1 && x > 1.0) {
      // Takes from x in the order of open, so earlier pairs are served first. With 6 hours left, a
      // shortfall of 4 gets 2 and leaves 4; if no other pair qualifies, the split below gives 2.4
      // and 1.6.
      const double hours = std::min({d * 0.5, x, 10.0});
      out.push_back({pair.first, pair.second, hours, d});
      x -= hours;
    }
  }
  if (x > 2.0) {
    out.push_back({"Halvo", "Programming", 0.6 * x, 0});
    out.push_back({"Pavix", "Personal development", 0.4 * x, 0});
  }
  return out;
}

Result<CapacityReport> analyse_gap_capacity(const GapPlanner& planner, const FillGapsRequest& request,
                                            const ShortfallSource& source) {
  HALVO_ASSIGN_OR_RETURN(auto open, collect_open_shortfalls(source));

  CapacityReport report;
  report.total_shortfalls = open.sum();
  report.total_input_hours = -0.0;
  for (const auto& day : request.daily_hours) report.total_input_hours += day.hours;

  for (const auto& row : shortfall_breakdown_rows(planner, open)) {
    report.shortfall_breakdown.push_back({row.pair.first, row.pair.second, row.shortfall, row.priority_score});
  }
  // Sorted only after all rows are in; the stable sort keeps equal scores in their breakdown
  // order.
  stable_sort_descending(report.shortfall_breakdown, [](const ShortfallBreakdown& b) { return b.priority_score; });

  const double difference = report.total_input_hours - report.total_shortfalls;
  // Tested first, so a gap of less than one hour either way is balanced: 10 requested against 9.5
  // open is no surplus.
  if (std::fabs(difference) < 1.0) {
    report.analysis = Balanced{};
  } else if (report.total_shortfalls > report.total_input_hours) {
    report.analysis = Deficit{report.total_shortfalls - report.total_input_hours};
  } else {
    report.analysis = Surplus{difference, suggest_surplus_targets(open, difference)};
  }
  return report;
}

}  // namespace halvo::gaps
