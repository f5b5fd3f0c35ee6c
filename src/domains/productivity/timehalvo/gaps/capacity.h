#pragma once
// Capacity analysis: the requested day hours against the open shortfalls, with
// the shortfalls ranked by priority and, for hours beyond them, suggested
// targets. Errors: those of collect_open_shortfalls, unchanged.
#include <vector>

#include "domains/productivity/timehalvo/gaps/gap_planner.h"
#include "domains/productivity/timehalvo/gaps/gap_records.h"
#include "domains/productivity/timehalvo/gaps/gap_rules.h"
#include "support/result.h"

namespace halvo::gaps {

Result<CapacityReport> analyse_gap_capacity(const GapPlanner& planner, const FillGapsRequest& request,
                                            const ShortfallSource& source);

// Half of each small open shortfall (0.1 < d < 5.0) while more than 1 h is left,
// then 60 % / 40 % of what remains to Halvo/Programming and Pavix/Personal
// development when more than 2 h are left.
std::vector<WorkspaceSuggestion> suggest_surplus_targets(const OpenShortfalls& open, double surplus);

}  // namespace halvo::gaps
