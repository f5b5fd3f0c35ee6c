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
  std::array<const CommandSpec*, table::kCommandCount> by_length;
  Index() {
    for (std::size_t i = 0; i < table::kCommandCount; ++i) by_length[i] = &table::kCommands[i];
    std::sort(by_length.begin(), by_length.end(),
              [](const CommandSpec* a, const CommandSpec* b) { return shorter(a->name, b->name); });
  }
};

const Index& index() {
  static const Index i;
  return i;
}

}  // namespace

bool CommandSpec::takes_json() const {
  return std::any_of(params.begin(), params.end(),
                     [](const ParamSpec& p) { return p.kind == ParamKind::Json || p.kind == ParamKind::OptionalJson; });
}

std::span<const CommandSpec> command_registry() { return {table::kCommands, table::kCommandCount}; }

const CommandSpec* find_command(std::string_view name) {
  const auto& idx = index().by_length;
  auto it = std::lower_bound(idx.begin(), idx.end(), name,
                             [](const CommandSpec* spec, std::string_view n) { return shorter(spec->name, n); });
  if (it == idx.end()) return nullptr;
  const CommandSpec* spec = *it;
  if (spec->name.size() != name.size() || std::memcmp(spec->name.data(), name.data(), name.size()) != 0)
    return nullptr;
  return spec;
}

std::string_view subsystem_name(int subsystem) {
  if (subsystem < 0 || subsystem >= 30) return {};
  return table::kSubsystemNames[subsystem];
}

std::string_view mode_name(Mode mode) { return mode == Mode::Async ? "async" : "sync"; }

}  // namespace halvo::shell
