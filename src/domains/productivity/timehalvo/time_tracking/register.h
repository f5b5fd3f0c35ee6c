#pragma once
// Binds the session commands of time tracking.

namespace halvo::shell {
class Dispatcher;
}

namespace halvo::time_tracking {

// Binds the commands that start, insert, update and fetch tracking sessions.
void register_tracking_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::time_tracking
