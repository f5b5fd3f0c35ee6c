#pragma once
// UTC date-times as the git tools write them: RFC 3339 with a fraction of a
// second only when it is not zero (3, 6 or 9 digits, the fewest that show it
// exactly), ending in "Z" or in "+00:00".
#include <chrono>
#include <string>

namespace halvo::git {

using UtcTime = std::chrono::sys_time<std::chrono::nanoseconds>;

enum class UtcSuffix { z, offset };

std::string rfc3339_utc(UtcTime t, UtcSuffix suffix);

}  // namespace halvo::git
