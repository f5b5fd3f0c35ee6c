#pragma once
// Binds the Oura commands.
namespace halvo::db {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::oura {

// The history commands: the token, the stored days, the first day with data, the
// resilience and vascular histories, and the step streak with its freeze days.
void register_oura_history_commands(shell::Dispatcher& dispatcher, const db::Outside& outside);

// The sync commands: a range of days, the whole history, the smart run, and one entry saved.
void register_oura_sync_commands(shell::Dispatcher& dispatcher, const db::Outside& outside);

}  // namespace halvo::oura
