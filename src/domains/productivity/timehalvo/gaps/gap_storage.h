#pragma once
// Storing a gap plan: the request is planned again with the plain planner
// and every planned session becomes a row of public.timehalvo, each insert
// standing alone, in the plan's order: the first that fails ends the storing
// and the rows inserted before it stay. One plan is stored at a time; a
// second call meanwhile is refused.
//
// Errors: "DB Pool Fehler: " + the pool's text (before anything is computed);
// kPlanBeingStored; the capacity analysis' and the planner's texts unchanged;
// "Insert Fehler: " + the database's text.
#include "domains/productivity/timehalvo/gaps/gap_planner.h"
#include "shared/db/pg_pool.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::gaps {

inline constexpr const char* kPlanBeingStored = "A tracking gap plan is already being stored";

// The planner's wall-clock times are UTC times, whatever time zone the session has.
inline constexpr const char* kInsertGapEntry =
    "INSERT INTO public.timehalvo (id, workspace, aspect, start_time, end_time, notes) "
    "VALUES ($1::uuid, $2, $3, $4 AT TIME ZONE 'UTC', $5 AT TIME ZONE 'UTC', $6)";

Result<json::Value> execute_tracking_gaps(const db::PoolCell& cell, const FillGapsRequest& request,
                                          const ShortfallSource& source);

}  // namespace halvo::gaps
