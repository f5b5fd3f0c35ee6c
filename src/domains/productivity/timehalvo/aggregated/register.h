#pragma once
// The aggregated summary command, over the filter it is sent.
#include "shared/db/pg_pool.h"

namespace halvo::shell {
class Dispatcher;
}

namespace halvo::aggregated {

void register_aggregated_commands(shell::Dispatcher& dispatcher, const db::PoolCell& cell = db::pg_pool_cell());

}  // namespace halvo::aggregated
