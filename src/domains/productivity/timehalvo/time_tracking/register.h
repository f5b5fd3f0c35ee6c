#pragma once
// Binds the session commands of time tracking.

namespace halvo {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::time_tracking {

// Binds the commands that start, insert, update and fetch tracking sessions, whose
// requests go through the room's HTTP client.
void register_tracking_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::time_tracking
