#pragma once
// The front end's mark of its last Withings synchronisation: an opaque text
// kept as `last_sync_date` in halvo_withings_sync_store.json.
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace halvo::withings {

inline constexpr std::string_view kSyncStore = "halvo_withings_sync_store.json";

// "Store Build Error: " / "Store Save Error: " with the cause.
Status set_withings_last_sync_date(std::string_view date);
// None when nothing is stored; a stored value that is no JSON string fails
// with "Deserialize Error: " and the reader's message.
Result<std::optional<std::string>> get_withings_last_sync_date();

}  // namespace halvo::withings
