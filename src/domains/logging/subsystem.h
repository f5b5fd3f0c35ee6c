#pragma once
// The subsystem this room's commands belong to, as the command listing names it.
#include "platform/shell/registry.h"

namespace halvo::log {

inline constexpr shell::Subsystem kLogging{4, "Logging"};

}  // namespace halvo::log
