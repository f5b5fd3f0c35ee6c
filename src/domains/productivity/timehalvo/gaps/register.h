#pragma once
// The tracking-gap commands: detecting, previewing and filling the gaps of the
// tracked time, its debug status, and the dashboard's shortfall impact preview,
// whose body is the gap planner's.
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
