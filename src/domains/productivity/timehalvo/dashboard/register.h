#pragma once
// Binds the dashboard's commands.
#include "shared/db/pg_pool.h"
#include "support/time/clock.h"
#include "platform/outside/outside.h"

namespace halvo::shell {
class Dispatcher;
}

namespace halvo::dashboard {

// The clock and the database are the process's own unless a test hands in others.
void register_dashboard_commands(shell::Dispatcher& dispatcher, const Outside& outside,
                                 const db::PoolCell& cell = db::pg_pool_cell());

}  // namespace halvo::dashboard
