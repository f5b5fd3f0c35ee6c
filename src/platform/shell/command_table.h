#pragma once
// Storage of the command table (command_table.cpp); read through registry.h.
#include <cstddef>
#include <string_view>

#include "platform/shell/registry.h"

namespace halvo::shell::table {

inline constexpr std::size_t kCommandCount = 398;
extern const CommandEntry kCommands[kCommandCount];
extern const std::string_view kSubsystemNames[30];

}  // namespace halvo::shell::table
