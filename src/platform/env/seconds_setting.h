#pragma once
// A time limit given in seconds by an environment setting (fractions allowed,
// "0.5"): the fallback when the setting is absent, empty, not a number, not
// above zero, or 10^7 seconds and more.
#include <chrono>
#include <string_view>

namespace halvo::env {

std::chrono::milliseconds seconds_setting(std::string_view name, std::chrono::milliseconds fallback);

}  // namespace halvo::env
