#pragma once
// Binds the log commands: reading, counting, clearing and exporting the kept entries,
// the log's configuration, and the names the entries can be filtered by.

namespace halvo::shell {
class Dispatcher;
}

namespace halvo::log {

void register_logging_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::log
