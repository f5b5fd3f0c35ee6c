#pragma once
// The outside world a test builds a room with. test::outside() is the real
// parts, as the application has them: a test that points a room at a
// loopback server through its HALVO_*_BASE_URL setting, or runs real git,
// uses it. A test that hands a room settings of its own uses FixedSettings.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env/settings.h"
#include "platform/outside/outside.h"

namespace halvo::test {

inline Outside outside() { return system_outside(); }

// Settings from a table: a name not in it is not set.
class FixedSettings final : public env::Settings {
 public:
  FixedSettings() = default;
  FixedSettings(std::initializer_list<std::pair<const std::string, std::string>> values) : values_(values) {}
  void set(std::string name, std::string value) { values_[std::move(name)] = std::move(value); }
  std::optional<std::string> get(std::string_view name) const override {
    auto it = values_.find(std::string(name));
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace halvo::test
