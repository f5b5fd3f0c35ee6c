#pragma once
// Binds the commands of the configuration: the connection settings, the
// birthdate and the planning configuration.
#include "shared/db/pg_pool.h"

namespace halvo::shell {
class Dispatcher;
}

namespace halvo::config {

// Binds the connection settings, the birthdate and, on the pool of `cell`, the
// planning configuration and its debug readers; the rows in commands.cpp name them.
void register_settings_commands(shell::Dispatcher& dispatcher, const db::PoolCell& cell = db::pg_pool_cell());

}  // namespace halvo::config
