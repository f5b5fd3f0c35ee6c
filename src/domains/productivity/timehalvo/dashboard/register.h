#pragma once
// Binds the dashboard's commands.

namespace halvo::db {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::dashboard {

// The tracked rows come through the room's settings and HTTP client, the day
// from its clock, the planning configuration from its pool.
void register_dashboard_commands(shell::Dispatcher& dispatcher, const db::Outside& outside);

}  // namespace halvo::dashboard
