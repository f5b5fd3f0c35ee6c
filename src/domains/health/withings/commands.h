#pragma once
// The Withings commands: the OAuth state and code, the deep-link
// helpers and shell_open, the client settings, the last synchronisation mark,
// and the measurement upload, list, count, newest date and statistics. Every
// value is answered bare; a failure is its error text.
#include <string>

#include "domains/health/withings/supabase.h"
#include "support/json/json.h"

namespace halvo::withings {

// The answer of withings_sync_to_supabase: errors, last_sync_date,
// new_measurements, success (true only when no measurement failed),
// total_measurements, updated_measurements.
json::OrderedValue sync_answer(const WithingsSyncSummary& summary);

}  // namespace halvo::withings
