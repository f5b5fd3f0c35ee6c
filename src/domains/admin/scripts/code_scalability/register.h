#pragma once
#include "platform/shell/dispatcher.h"

namespace halvo::code_scalability {

// The analysis, file-count and stop commands, the configuration commands,
// the exports and the report.
void register_scalability_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::code_scalability
