#pragma once
// The affirmation requests to the hosted table `affirmations`; ids are
// percent-encoded into the filter. Error texts: "<context><code> <reason>"
// (the save adds " - <body>"); no answer, the HTTP client's own text.
#include <string_view>
#include <vector>

#include "domains/productivity/lumen_day/backend/supabase.h"
#include "domains/productivity/lumen_day/models/affirmation.h"

namespace halvo::lumen_day {

// GET ?affirmation_type=eq.<type>&is_active=eq.true. "Failed to get affirmations: "
Result<std::vector<Affirmation>> fetch_affirmations(const SupabaseClient& client, AffirmationType type);
// POST. "Failed to save affirmation: <status> - <body>"
Status post_affirmation(const SupabaseClient& client, const Affirmation& affirmation);
// PATCH ?id=eq.<id> with the whole record. "Failed to update affirmation: "
Status patch_affirmation(const SupabaseClient& client, const Affirmation& affirmation);
// DELETE ?id=eq.<id>. "Failed to delete affirmation: "
Status delete_affirmation_row(const SupabaseClient& client, std::string_view id);

}  // namespace halvo::lumen_day
