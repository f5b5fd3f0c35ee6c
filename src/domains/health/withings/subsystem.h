#pragma once
// The subsystem this room's commands belong to, as the command listing names it.
#include "platform/shell/registry.h"

namespace halvo::withings {

inline constexpr shell::Subsystem kWithings{11, "Withings body measurements"};

}  // namespace halvo::withings
