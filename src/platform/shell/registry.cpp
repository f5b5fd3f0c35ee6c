#include "platform/shell/registry.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/shell/command_table.h"

namespace halvo::shell {
namespace {

// Ordered by length, then bytes: a lookup compares lengths first and only
// the names of the same length byte for byte.
bool shorter(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return std::memcmp(a.data(), b.data(), a.size()) < 0;
}

struct Index {
  std::array<const CommandEntry*, table::kCommandCount> by_length;
  Index() {
    for (std::size_t i = 0; i < table::kCommandCount; ++i) by_length[i] = &table::kCommands[i];
    std::sort(by_length.begin(), by_length.end(),
              [](const CommandEntry* a, const CommandEntry* b) { return shorter(a->name, b->name); });
  }
};

const Index& index() {
  static const Index i;
  return i;
}

}  // namespace

bool CommandEntry::takes_json() const {
  return std::any_of(params.begin(), params.end(),
                     [](const ParamEntry& p) { return p.kind == ParamKind::Json || p.kind == ParamKind::OptionalJson; });
}

std::span<const CommandEntry> command_registry() { return {table::kCommands, table::kCommandCount}; }

const CommandEntry* find_command(std::string_view name) {
  const auto& idx = index().by_length;
  auto it = std::lower_bound(idx.begin(), idx.end(), name,
                             [](const CommandEntry* command, std::string_view n) { return shorter(command->name, n); });
  if (it == idx.end()) return nullptr;
  const CommandEntry* command = *it;
  if (command->name.size() != name.size() || std::memcmp(command->name.data(), name.data(), name.size()) != 0)
    return nullptr;
  return command;
}

std::string_view subsystem_name(int subsystem) {
  if (subsystem < 0 || subsystem >= 30) return {};
  return table::kSubsystemNames[subsystem];
}

std::string_view mode_name(Mode mode) { return mode == Mode::Async ? "async" : "sync"; }

}  // namespace halvo::shell
