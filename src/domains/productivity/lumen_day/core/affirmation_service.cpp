/*
 * Serves and edits the affirmation lists through a cache in the secure storage with the hosted
 * table behind it. Each write takes write_mutex_, reads the lists, changes them in memory, stores
 * them and only then sends the change to the table. A cache write that fails therefore stops the
 * request, while a failed request leaves the cached change in place. Reads take no lock.
 */
#include "domains/productivity/lumen_day/core/affirmation_service.h"
#include "support/result.h"
#include "support/sync/mutex.h"

#include <random>

namespace halvo::lumen_day {

// The clock is kept as a pointer and must outlive the service.
AffirmationService::AffirmationService(SupabaseClient client, SecureStorageClient storage, const time::Clock& clock)
    : client_(std::move(client)), storage_(std::move(storage)), clock_(&clock) {}

Result<std::vector<Affirmation>> AffirmationService::get_affirmations_by_type(AffirmationType type) const {
  // A failed load is treated like a missing entry: both go on to the server.
  auto cached = storage_.load(affirmation_cache_key(type));
  if (cached && *cached) return json::from_text<std::vector<Affirmation>>(**cached);
  return fetch_affirmations(client_, type);
}

Status AffirmationService::store_list(AffirmationType type, const std::vector<Affirmation>& list) const {
  return storage_.store(affirmation_cache_key(type), json::to_text(list));
}

Status AffirmationService::insert_affirmation(const Affirmation& affirmation) {
  sync::Lock guard(write_mutex_);
  auto list = get_affirmations_by_type(affirmation.affirmation_type);
  std::vector<Affirmation> items = list ? std::move(*list) : std::vector<Affirmation>{};
  items.push_back(affirmation);
  if (auto stored = store_list(affirmation.affirmation_type, items); !stored) return stored;
  return post_affirmation(client_, affirmation);
}

Status AffirmationService::update_affirmation_text(std::string_view id, const std::string& new_text) {
  sync::Lock guard(write_mutex_);
  // An id does not tell its type, so both lists are read, and a failure of either stops the call
  // before anything is written.
  HALVO_ASSIGN_OR_RETURN(auto morning, get_affirmations_by_type(AffirmationType::Morning));
  HALVO_ASSIGN_OR_RETURN(auto evening, get_affirmations_by_type(AffirmationType::Evening));
  // Points into one of the two vectors, which must not grow or shrink until the patch below is
  // sent.
  Affirmation* found = nullptr;
  for (auto* list : {&morning, &evening})
    for (auto& a : *list)
      if (!found && a.id == id) found = &a;
  if (!found) return {};
  found->text = new_text;
  found->updated_at = clock_->now();
  // Both lists are stored though one record changed, so from now on both types are served from the
  // cache.
  if (auto s = store_list(AffirmationType::Morning, morning); !s) return s;
  if (auto s = store_list(AffirmationType::Evening, evening); !s) return s;
  return patch_affirmation(client_, *found);
}

Status AffirmationService::remove_affirmation(std::string_view id) {
  sync::Lock guard(write_mutex_);
  HALVO_ASSIGN_OR_RETURN(auto morning, get_affirmations_by_type(AffirmationType::Morning));
  HALVO_ASSIGN_OR_RETURN(auto evening, get_affirmations_by_type(AffirmationType::Evening));
  // Unlike the update, an unknown id does not end the call: the lists are stored and the delete is
  // sent all the same.
  for (auto* list : {&morning, &evening}) std::erase_if(*list, [&](const Affirmation& a) { return a.id == id; });
  if (auto s = store_list(AffirmationType::Morning, morning); !s) return s;
  if (auto s = store_list(AffirmationType::Evening, evening); !s) return s;
  return delete_affirmation_row(client_, id);
}

Result<std::optional<Affirmation>> AffirmationService::pick_random_affirmation(AffirmationType type) const {
  HALVO_ASSIGN_OR_RETURN(auto list, get_affirmations_by_type(type));
  // With an empty list, size() - 1 would wrap round to the largest size_t. Three records give the
  // inclusive range 0 to 2.
  if (list.empty()) return std::optional<Affirmation>{};
  // One generator per thread, seeded at its first use, so concurrent draws share no state and need
  // no lock.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, list.size() - 1);
  return std::optional<Affirmation>(list[pick(generator)]);
}

}  // namespace halvo::lumen_day
