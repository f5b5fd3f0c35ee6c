#pragma once
// The subsystem this room's commands belong to, as the command listing names it.
#include "platform/shell/registry.h"

namespace halvo::code_quality {

inline constexpr shell::Subsystem kCodeQuality{27, "Code-quality runs"};

}  // namespace halvo::code_quality
