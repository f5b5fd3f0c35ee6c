#pragma once
// The tracking-gap commands: detecting, previewing and filling the gaps of the
// tracked time, its debug status, and the dashboard's shortfall impact preview,
// whose body is the gap planner's.

namespace halvo::db {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::gaps {

// The day comes from the room's clock, the dashboard's shortfalls through its
// settings and HTTP client, the rows from its pool.
void register_gap_commands(shell::Dispatcher& dispatcher, const db::Outside& outside);

}  // namespace halvo::gaps
