/*
 * Keeps one text under a fixed key in a JSON store file; the setter opens the store and saves at
 * once, and the getter reads the text back.
 */
#include "domains/health/withings/sync_date.h"

#include "domains/health/withings/store_access.h"
#include "support/result.h"

namespace halvo::withings {
namespace {

constexpr std::string_view kSyncKey = "last_sync_date";

}  // namespace

Status set_withings_last_sync_date(std::string_view date) {
  HALVO_ASSIGN_OR_RETURN(auto store, open_store(kSyncStore));
  return saved_store(store->set_and_save(std::string(kSyncKey), std::string(date)));
}

Result<std::optional<std::string>> get_withings_last_sync_date() { return load_text(kSyncStore, kSyncKey); }

}  // namespace halvo::withings
