#pragma once
// How given day hours would lower the current shortfalls: the hours are
// planned as the gap planner would plan them, and the planned sessions are
// laid against each workspace and aspect's open shortfall. Writes nothing.
//
// Errors: "Failed to get shortfalls: " + the source's text (the first reading);
// "Invalid shortfalls format" when that answer has no list under "shortfalls";
// the planner's texts unchanged.
#include <vector>

#include "domains/productivity/timehalvo/gaps/gap_planner.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::gaps {

Result<json::Value> compute_shortfall_impact(const FillGapsRequest& request, const ShortfallSource& source);

// The answer for `sessions` against the shortfall answer (its list read as
// open shortfalls, a pair held twice taking the later value).
json::Value shortfall_impact_answer(const json::Value& shortfall_answer, const OpenShortfalls& open,
                                    const std::vector<GapEntry>& sessions);

}  // namespace halvo::gaps
