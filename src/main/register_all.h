#pragma once
// Binds the handlers of every subsystem. Each subsystem provides one
// function `void register_<area>_commands(halvo::shell::Dispatcher&, ...)` in
// a header of its own; register_all_commands calls them all. A room that
// reaches outside the process is built with `outside`.
namespace halvo {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::app {

void register_all_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::app
