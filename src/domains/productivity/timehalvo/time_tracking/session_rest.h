#pragma once
// What the session commands share: the REST client on the stored connection
// settings, the table's path and the origin of their log lines.
#include <string>
#include <string_view>

#include "domains/logging/log.h"
#include "shared/rest/rest_client.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::time_tracking {

inline constexpr std::string_view kTablePath = "/rest/v1/timehalvo";
inline constexpr std::string_view kLogDomain = "productivity";

// A client on SUPABASE_URL and SUPABASE_KEY as stored, through the room's HTTP client; the
// loader's error text unchanged.
Result<rest::RestClient> session_client(const Outside& outside);

// Module "timehalvo", with the operation as file and function.
log::Origin origin(std::string_view operation);

// "true" when the key is not empty.
inline std::string_view has_key(const rest::RestClient& c) { return c.key().empty() ? "false" : "true"; }

}  // namespace halvo::time_tracking
