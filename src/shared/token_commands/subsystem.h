#pragma once
// The subsystem this room's commands belong to, as the command listing names it.
#include "platform/shell/registry.h"

namespace halvo::token_commands {

inline constexpr shell::Subsystem kDatabaseAndTokens{3, "Database access and OAuth tokens"};

}  // namespace halvo::token_commands
