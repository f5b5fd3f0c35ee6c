#pragma once
// The aggregated summary command, over the filter it is sent.

namespace halvo::db {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::aggregated {

// The sessions are read from the room's pool.
void register_aggregated_commands(shell::Dispatcher& dispatcher, const db::Outside& outside);

}  // namespace halvo::aggregated
