#pragma once
// Binds the handlers of every subsystem. Each subsystem provides one
// function `void register_<area>_commands(halvo::shell::Dispatcher&, ...)` in
// a header of its own; register_all_commands calls them all. A room that
// reaches outside the process, or keeps data in the database, is built with
// `outside` (or the platform's part of it).
namespace halvo::db {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::app {

void register_all_commands(shell::Dispatcher& dispatcher, const db::Outside& outside);

}  // namespace halvo::app
