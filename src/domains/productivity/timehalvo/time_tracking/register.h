#pragma once
// Binds the session commands of time tracking.

namespace halvo::shell {
class Dispatcher;
}

namespace halvo::time_tracking {

// Binds start_tracking, insert_tracking_session, update_tracking_session and fetch_tracking_sessions.
void register_tracking_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::time_tracking
