#pragma once
// The shared affirmation service (state `affirmationService`): the hosted
// table is the store of record; each type's list is also cached in the
// secure storage, and once a cache entry exists the type's list is served
// from it alone (only this service's own writes change it). Insert, update
// and remove run one at a time, so that overlapping writes never drop each
// other's change from a cached list.
#include <optional>
#include <vector>

#include "domains/productivity/lumen_day/backend/affirmation_rows.h"
#include "domains/productivity/lumen_day/backend/secure_storage.h"
#include "support/sync/mutex.h"
#include "support/time/clock.h"

namespace halvo::lumen_day {

class AffirmationService {
 public:
  AffirmationService(SupabaseClient client, SecureStorageClient storage, const time::Clock& clock);

  const time::Clock& clock() const { return *clock_; }

  // The cached list, else the server's (not cached). A cache entry that is
  // no list of affirmations fails with the JSON reader's text.
  Result<std::vector<Affirmation>> get_affirmations_by_type(AffirmationType type) const;
  // Appends to the cached list, then sends the record.
  Status insert_affirmation(const Affirmation& affirmation) HALVO_EXCLUDES(write_mutex_);
  // A new text for the record with that id (Morning list first); an unknown id does nothing.
  Status update_affirmation_text(std::string_view id, const std::string& new_text) HALVO_EXCLUDES(write_mutex_);
  // Drops the id from both cached lists, then sends the DELETE.
  Status remove_affirmation(std::string_view id) HALVO_EXCLUDES(write_mutex_);
  // One record drawn uniformly, or none for an empty list.
  Result<std::optional<Affirmation>> pick_random_affirmation(AffirmationType type) const;

 private:
  // A cached list is rewritten only by a write that holds write_mutex_ from its read to here.
  Status store_list(AffirmationType type, const std::vector<Affirmation>& list) const HALVO_REQUIRES(write_mutex_);

  SupabaseClient client_;
  SecureStorageClient storage_;
  const time::Clock* clock_;
  sync::Mutex write_mutex_;
};

}  // namespace halvo::lumen_day
