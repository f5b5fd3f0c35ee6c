/*
 * Gives the settings interface its shared lookups, all built on the virtual get(), and one
 * stateless implementation that forwards to the process environment.
 */
#include "platform/env/settings.h"

#include "platform/env/env.h"
#include "platform/env/seconds_setting.h"

namespace halvo::env {
namespace {

class ProcessSettings final : public Settings {
 public:
  // The env:: is needed: a plain get(name) would call this method again without end.
  std::optional<std::string> get(std::string_view name) const override { return env::get(name); }
};

}  // namespace

std::optional<std::string> Settings::get_non_empty(std::string_view name) const {
  auto v = get(name);
  if (v && v->empty()) return std::nullopt;
  return v;
}

std::string Settings::get_or(std::string_view name, std::string_view fallback) const {
  auto v = get(name);
  return v ? std::move(*v) : std::string(fallback);
}

std::chrono::milliseconds seconds_setting(const Settings& settings, std::string_view name,
                                          std::chrono::milliseconds fallback) {
  return seconds_value(settings.get_non_empty(name), fallback);
}

// Built on the first call and shared by later callers, who must not delete it.
const Settings& process_settings() {
  static const ProcessSettings settings;
  return settings;
}

}  // namespace halvo::env
