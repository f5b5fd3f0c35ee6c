#pragma once
// The subsystem this room's commands belong to, as the command listing names it.
#include "platform/shell/registry.h"

namespace halvo::tuya {

inline constexpr shell::Subsystem kSmartHome{15, "Smart home"};

}  // namespace halvo::tuya
