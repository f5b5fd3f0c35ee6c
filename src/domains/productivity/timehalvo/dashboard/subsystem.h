#pragma once
// The subsystem this room's commands belong to, as the command listing names it.
#include "platform/shell/registry.h"

namespace halvo::dashboard {

inline constexpr shell::Subsystem kTimeBudget{6, "Time budget dashboard"};

}  // namespace halvo::dashboard
