#pragma once
// A time limit given in seconds by a setting (fractions allowed,
// "0.5"): the fallback when the setting is absent, empty, not a number, not
// above zero, or 10^7 seconds and more.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace halvo::env {

class Settings;

std::chrono::milliseconds seconds_setting(std::string_view name, std::chrono::milliseconds fallback);
// The same read from the settings a room was given (settings.cpp).
std::chrono::milliseconds seconds_setting(const Settings& settings, std::string_view name,
                                          std::chrono::milliseconds fallback);
// The same rule for a value already read (none: not set).
std::chrono::milliseconds seconds_value(const std::optional<std::string>& text, std::chrono::milliseconds fallback);

}  // namespace halvo::env
