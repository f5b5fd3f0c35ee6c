#pragma once
// The subsystem this room's commands belong to, as the command listing names it.
#include "platform/shell/registry.h"

namespace halvo::config {

inline constexpr shell::Subsystem kSettings{2, "Settings and workspaces"};

}  // namespace halvo::config
