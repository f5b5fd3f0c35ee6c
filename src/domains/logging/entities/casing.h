#pragma once
// Full Unicode case mapping as the log needs it (level and domain texts, message search, mask
// labels).
#include <string>
#include <string_view>

namespace halvo::log {

std::string lower_case(std::string_view text);
std::string upper_case(std::string_view text);

}  // namespace halvo::log
