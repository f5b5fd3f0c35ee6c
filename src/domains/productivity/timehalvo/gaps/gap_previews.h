#pragma once
// The previews of the gap tools. None writes anything.
//
//   preview_tracking_gaps             the plan for a request (the surplus variant when the
//                                     requested hours pass the current total shortfall)
//   compute_tracking_gaps             the plain plan merged day by day with the front end's
//                                     surplus suggestions
//   build_detailed_gap_preview        explicit entries grouped by day; touches no data
//
// Errors: those of the capacity analysis and the planner unchanged; "Failed to get
// shortfalls: " + the source's text (preview_tracking_gaps' own reading); "Invalid date
// {d}: {reason}", "Invalid start time {t}: {reason}", "Invalid end time {t}: {reason}".
#include "domains/productivity/timehalvo/gaps/gap_planner.h"
#include "domains/productivity/timehalvo/gaps/gap_records.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::gaps {

Result<json::Value> preview_tracking_gaps(const FillGapsRequest& request, const ShortfallSource& source);
Result<json::Value> compute_tracking_gaps(const EnhancedGapsRequest& request, const ShortfallSource& source);
Result<json::Value> build_detailed_gap_preview(const DetailedGapsRequest& request);

// Orders two values by their "date" text (bytes, unsigned); anything without one has the empty key.
int compare_json_by_date(const json::Value& a, const json::Value& b);

}  // namespace halvo::gaps
