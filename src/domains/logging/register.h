#pragma once
// Binds the nine log commands: get_logs, get_log_stats, clear_logs, export_logs,
// update_log_config, get_available_domains, get_available_modules, get_available_files,
// get_available_functions.
#include "platform/shell/dispatcher.h"

namespace halvo::log {

void register_logging_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::log
