#pragma once
// The subsystem this room's commands belong to, as the command listing names it.
#include "platform/shell/registry.h"

namespace halvo::time_tracking {

inline constexpr shell::Subsystem kTimeTracking{5, "Time tracking and the buzzer device"};

}  // namespace halvo::time_tracking
