#pragma once
// Named settings as a room is given them. The application's settings are the
// process environment through the overlay (env::get); a test hands a room a
// table of its own instead.
#include <optional>
#include <string>
#include <string_view>

namespace halvo::env {

class Settings {
 public:
  virtual ~Settings() = default;
  // The setting's value, or nothing when it is not set.
  virtual std::optional<std::string> get(std::string_view name) const = 0;

  // get(name) when it is set and not empty.
  std::optional<std::string> get_non_empty(std::string_view name) const;
  // get(name), or `fallback` when it is not set.
  std::string get_or(std::string_view name, std::string_view fallback) const;
};

// The process environment, read at each call (env::get).
const Settings& process_settings();

}  // namespace halvo::env
