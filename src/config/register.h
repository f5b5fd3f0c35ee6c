#pragma once
// Binds the commands of the configuration: the connection settings, the
// birthdate and the planning configuration.

namespace halvo::db {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::config {

// Binds the connection settings, the birthdate and, on the room's pool, the
// planning configuration and its debug readers; the rows in commands.cpp name them.
void register_settings_commands(shell::Dispatcher& dispatcher, const db::Outside& outside);

}  // namespace halvo::config
