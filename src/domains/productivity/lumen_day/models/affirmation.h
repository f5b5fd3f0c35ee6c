#pragma once
// One row of the hosted table `affirmations`: {"id", "text",
// "affirmation_type" ("Morning"/"Evening"), "is_active", "created_at",
// "updated_at"}; the same form in the cached lists. The create request of the
// front end: {"text", "affirmationType"}.
#include <string>

#include "domains/productivity/lumen_day/models/session.h"
#include "support/json/json.h"
#include "support/time/clock.h"

namespace halvo::lumen_day {

enum class AffirmationType { Morning, Evening };

struct Affirmation {
  std::string id;
  std::string text;
  AffirmationType affirmation_type = AffirmationType::Morning;
  bool is_active = true;
  time::Instant created_at{};
  time::Instant updated_at{};
};

struct AffirmationCreateRequest {
  std::string text;
  std::string affirmation_type;
};

// "Morning" / "Evening".
std::string_view affirmation_type_text(AffirmationType type);
// "affirmations_morning" / "affirmations_evening".
std::string affirmation_cache_key(AffirmationType type);
// Exactly "Morning" or "Evening"; none for any other text.
std::optional<AffirmationType> parse_affirmation_type(std::string_view text);

// A fresh id (UUID v4), active, created_at = updated_at = now.
Affirmation new_affirmation(std::string text, AffirmationType type, const time::Clock& clock);

}  // namespace halvo::lumen_day

template <>
struct halvo::json::EnumNames<halvo::lumen_day::AffirmationType> {
  using E = halvo::lumen_day::AffirmationType;
  static constexpr std::array<std::pair<E, std::string_view>, 2> values{
      {{E::Morning, "Morning"}, {E::Evening, "Evening"}}};
};

HALVO_JSON_EXTERN_RECORD_OF(halvo::lumen_day, Affirmation, HALVO_FIELDS(id, text, affirmation_type, is_active),
                            halvo::lumen_day::instant_field("created_at", &C::created_at),
                            halvo::lumen_day::instant_field("updated_at", &C::updated_at));

HALVO_JSON_EXTERN_RECORD_OF(halvo::lumen_day, AffirmationCreateRequest, HALVO_FIELDS(text),
                            field("affirmationType", &C::affirmation_type));
