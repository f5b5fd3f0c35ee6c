#include "platform/shell/registry.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <fmt/format.h>

namespace halvo::shell {
namespace {

// Ordered by length, then bytes: a lookup compares lengths first and only
// the names of the same length byte for byte.
bool shorter(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return std::memcmp(a.data(), b.data(), a.size()) < 0;
}

}  // namespace

bool CommandEntry::takes_json() const {
  return std::any_of(params.begin(), params.end(),
                     [](const ParamEntry& p) { return p.kind == ParamKind::Json || p.kind == ParamKind::OptionalJson; });
}

const ParamEntry* CommandEntry::param(std::string_view key) const {
  auto it = std::find_if(params.begin(), params.end(), [key](const ParamEntry& p) { return p.key == key; });
  return it == params.end() ? nullptr : &*it;
}

const CommandEntry& Registry::add(CommandEntry command) {
  const auto name = command.name;
  if (name.empty()) throw std::logic_error("a command without a name");
  if (!command.handler) throw std::logic_error(fmt::format("command {} has an empty handler", name));
  if (find(name)) throw std::logic_error(fmt::format("command {} is declared twice", name));
  for (std::size_t i = 0; i < command.params.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (command.params[i].key == command.params[j].key)
        throw std::logic_error(fmt::format("command {} declares `{}` twice", name, command.params[i].key));
  if (command.subsystem.name.empty())
    throw std::logic_error(fmt::format("command {} has a subsystem without a name", name));
  for (const auto* other : by_name_)
    if (other->subsystem.number == command.subsystem.number && other->subsystem.name != command.subsystem.name)
      throw std::logic_error(fmt::format("subsystem {} is named both \"{}\" and \"{}\"", command.subsystem.number,
                                         other->subsystem.name, command.subsystem.name));
  const CommandEntry* entry = &entries_.emplace_back(std::move(command));
  by_name_.insert(std::upper_bound(by_name_.begin(), by_name_.end(), name,
                                   [](std::string_view n, const CommandEntry* c) { return n < c->name; }),
                  entry);
  by_length_.insert(std::upper_bound(by_length_.begin(), by_length_.end(), name,
                                     [](std::string_view n, const CommandEntry* c) { return shorter(n, c->name); }),
                    entry);
  return *entry;
}

const CommandEntry* Registry::find(std::string_view name) const {
  auto it = std::lower_bound(by_length_.begin(), by_length_.end(), name,
                             [](const CommandEntry* command, std::string_view n) { return shorter(command->name, n); });
  if (it == by_length_.end()) return nullptr;
  const CommandEntry* command = *it;
  if (command->name.size() != name.size() || std::memcmp(command->name.data(), name.data(), name.size()) != 0)
    return nullptr;
  return command;
}

std::string_view mode_name(Mode mode) { return mode == Mode::Async ? "async" : "sync"; }

}  // namespace halvo::shell
