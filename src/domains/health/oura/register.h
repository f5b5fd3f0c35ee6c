#pragma once
// Binds the Oura commands.
namespace halvo {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::oura {

// The history commands: the token (set_oura_token, get_oura_token), the stored days
// (get_latest_oura_data, fetch_oura_daily_entry), find_first_available_day, the resilience
// and vascular histories, and the step streak with its freeze days.
void register_oura_history_commands(shell::Dispatcher& dispatcher, const Outside& outside);

// The sync commands: sync_oura_data, sync_oura_history, sync_oura_smart, save_oura_entry.
void register_oura_sync_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::oura
