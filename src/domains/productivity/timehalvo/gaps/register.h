#pragma once
// The tracking-gap commands: auto_detect_tracking_gaps, preview_tracking_gaps,
// execute_tracking_gaps, preview_tracking_gaps_with_suggestions,
// preview_detailed_tracking_gaps, debug_tracking_status, and the dashboard's
// preview_shortfall_impact, whose body is the gap planner's impact preview.
#include "shared/db/pg_pool.h"

namespace halvo {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::gaps {

// The day comes from the room's clock, the dashboard's shortfalls through its
// settings and HTTP client; the database is the process's own unless a test
// hands in another.
void register_gap_commands(shell::Dispatcher& dispatcher, const Outside& outside,
                           const db::PoolCell& cell = db::pg_pool_cell());

}  // namespace halvo::gaps
