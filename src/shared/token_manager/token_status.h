#pragma once
// The state of a provider's tokens and the messages of a token manager's
// event channel, with their JSON forms: a variant without content is the text
// of its name, one with content an object with the single key of its name.
//   {"Valid":"<token>"}  {"Refreshed":"..."}  "OfflineRetrying"  "OfflineFailed"  "Expired"
//   {"StatusUpdate":<status>}  "RefreshStarted"  "RefreshCompleted"  {"RefreshFailed":"..."}
#include <string>
#include <string_view>
#include <variant>

#include "support/json/json.h"

namespace halvo::token_manager {

struct Valid {
  std::string access_token;
  bool operator==(const Valid&) const = default;
};
struct Refreshed {
  std::string text;
  bool operator==(const Refreshed&) const = default;
};
struct OfflineRetrying {
  bool operator==(const OfflineRetrying&) const = default;
};
struct OfflineFailed {
  bool operator==(const OfflineFailed&) const = default;
};
struct Expired {
  bool operator==(const Expired&) const = default;
};

using TokenStatus = std::variant<Valid, Refreshed, OfflineRetrying, OfflineFailed, Expired>;

// "Valid", "Refreshed", ...: the diagnostic text; never carries the token.
std::string_view variant_name(const TokenStatus& status);
// "valid", "refreshed", "retrying", "offline", "expired".
std::string_view short_text(const TokenStatus& status);
json::Value to_json(const TokenStatus& status);

struct StatusUpdate {
  TokenStatus status;
  bool operator==(const StatusUpdate&) const = default;
};
struct RefreshStarted {
  bool operator==(const RefreshStarted&) const = default;
};
struct RefreshCompleted {
  bool operator==(const RefreshCompleted&) const = default;
};
struct RefreshFailed {
  std::string reason;
  bool operator==(const RefreshFailed&) const = default;
};

using TokenEvent = std::variant<StatusUpdate, RefreshStarted, RefreshCompleted, RefreshFailed>;

json::Value to_json(const TokenEvent& event);

}  // namespace halvo::token_manager
