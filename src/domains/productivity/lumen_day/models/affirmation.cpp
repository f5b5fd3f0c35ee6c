/*
 * Maps the affirmation kind to and from its text, names the cache key for each kind and builds new
 * rows.
 */
#include "domains/productivity/lumen_day/models/affirmation.h"

#include "support/uuid.h"

namespace halvo::lumen_day {

std::string_view affirmation_type_text(AffirmationType type) {
  return type == AffirmationType::Morning ? "Morning" : "Evening";
}

std::string affirmation_cache_key(AffirmationType type) {
  return type == AffirmationType::Morning ? "affirmations_morning" : "affirmations_evening";
}

// Case matters: "morning" yields none.
std::optional<AffirmationType> parse_affirmation_type(std::string_view text) {
  if (text == "Morning") return AffirmationType::Morning;
  if (text == "Evening") return AffirmationType::Evening;
  return std::nullopt;
}

Affirmation new_affirmation(std::string text, AffirmationType type, const time::Clock& clock) {
  const auto now = clock.now();
  // The values are positional and must follow the member order of Affirmation. Both timestamps
  // share one clock reading, so they are equal on a new row.
  return Affirmation{uuid::new_v4().to_string(), std::move(text), type, true, now, now};
}

}  // namespace halvo::lumen_day

HALVO_JSON_RECORD_INSTANCE(halvo::lumen_day::Affirmation);
HALVO_JSON_RECORD_INSTANCE(halvo::lumen_day::AffirmationCreateRequest);
