#pragma once
// Binds the handlers of every subsystem. Each subsystem provides one
// function `void register_<area>_commands(halvo::shell::Dispatcher&)` in a
// header of its own; register_all_commands calls them all.
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::app {

void register_all_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::app
