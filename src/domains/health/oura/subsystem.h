#pragma once
// The subsystems this room's commands belong to, as the command listing names them.
#include "platform/shell/registry.h"

namespace halvo::oura {

inline constexpr shell::Subsystem kOuraSync{9, "Oura sync and daily record"};
inline constexpr shell::Subsystem kOuraHistory{10, "Oura history and streaks"};

}  // namespace halvo::oura
