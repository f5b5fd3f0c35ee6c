#pragma once
// Binds the dashboard's commands.
#include "shared/db/pg_pool.h"

namespace halvo {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::dashboard {

// The tracked rows come through the room's settings and HTTP client, the day
// from its clock; the database is the process's own unless a test hands in another.
void register_dashboard_commands(shell::Dispatcher& dispatcher, const Outside& outside,
                                 const db::PoolCell& cell = db::pg_pool_cell());

}  // namespace halvo::dashboard
