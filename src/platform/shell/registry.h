#pragma once
// The fixed table of every command the front end can call: name, owning
// subsystem, mode and parameters in declared order.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/shell/command.h"

namespace halvo::shell {

enum class ParamKind : std::uint8_t {
  Json,          // required JSON argument
  OptionalJson,  // absent or null reads as none
  AppHandle,     // `app` / `appHandle`: the application of the calling window
  Window,        // the calling window
  State,         // a value of the state registry
};

struct ParamEntry {
  std::string_view key;  // camelCase argument key, or the handle-like parameter's name
  ParamKind kind;
};

struct CommandEntry {
  std::string_view name;
  int subsystem;  // owning subsystem number
  Mode mode;
  std::span<const ParamEntry> params;

  bool takes_json() const;
};

// All commands, ordered by name.
std::span<const CommandEntry> command_registry();

// The entry of exactly that name, or null. Allocates nothing.
const CommandEntry* find_command(std::string_view name);

// "App shell and command dispatch", "Logging", ... for a subsystem number.
std::string_view subsystem_name(int subsystem);

std::string_view mode_name(Mode mode);  // "async" / "sync"

}  // namespace halvo::shell
