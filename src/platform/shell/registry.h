#pragma once
// The commands the front end can call, as the rooms declare them: name,
// owning subsystem, mode, parameters in declared order and handler. The
// registry is assembled at start-up from the rows each room adds (room.h);
// it holds nothing of its own.
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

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

// A subsystem that owns commands: its number and its name ("Logging").
struct Subsystem {
  int number;
  std::string_view name;
};

// Names, keys and the subsystem's name are static text: the registry keeps
// views of them. A room's rows take names and keys as shell::Key, which only a
// literal makes (handle.h).
struct CommandEntry {
  std::string_view name;
  Subsystem subsystem;
  Mode mode;
  std::vector<ParamEntry> params;
  Handler handler;
  Lane lane = Lane::shared;

  bool takes_json() const;
  // The declared parameter of that key or name, or null.
  const ParamEntry* param(std::string_view key) const;
};

class Registry {
 public:
  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Adds one command. Throws std::logic_error for a fault of the program,
  // found as it starts: an empty name or handler, a name added before, a
  // parameter declared twice, or a subsystem number another row names
  // differently. Entries stay where they are as others are added.
  const CommandEntry& add(CommandEntry command);

  // The entry of exactly that name, or null. Allocates nothing.
  const CommandEntry* find(std::string_view name) const;

  // Every command, ordered by name.
  const std::vector<const CommandEntry*>& all() const { return by_name_; }
  std::size_t size() const { return by_name_.size(); }

 private:
  std::deque<CommandEntry> entries_;
  std::vector<const CommandEntry*> by_name_;
  std::vector<const CommandEntry*> by_length_;  // by length, then bytes: the lookup's order
};

std::string_view mode_name(Mode mode);  // "async" / "sync"

}  // namespace halvo::shell
