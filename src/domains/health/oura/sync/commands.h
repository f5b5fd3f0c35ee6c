#pragma once
// The Oura sync commands: sync_oura_data, sync_oura_history, sync_oura_smart, save_oura_entry.
#include "support/time/clock.h"

namespace halvo::shell {
class Dispatcher;
}

namespace halvo::oura {

void register_oura_sync_commands(shell::Dispatcher& dispatcher, const time::Clock& clock = time::system_clock());

}  // namespace halvo::oura
