#pragma once
// The subsystem this room's commands belong to, as the command listing names it.
#include "platform/shell/registry.h"

namespace halvo::yazio {

inline constexpr shell::Subsystem kYazio{12, "Yazio nutrition"};

}  // namespace halvo::yazio
