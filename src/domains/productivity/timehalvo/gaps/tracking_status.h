#pragma once
// The diagnostic view of the tracking table: counts, the span of dates, the
// last week's days and the days since the last tracked one (the quantity the
// gap detection works from). A day whose sessions all still run shows 0.0 hours.
// The three statements go out together, in one round trip.
//
// Errors: "DB Pool Fehler: ", "Fehler beim Zählen der Records: ", "Fehler beim
// Ermitteln des Datumsbereichs: ", "Fehler beim Ermitteln der letzten
// Aktivität: ", each + the cause.
#include "shared/db/pg_pool.h"
#include "support/json/json.h"
#include "support/result.h"
#include "support/time/clock.h"

namespace halvo::gaps {

Result<json::Value> debug_tracking_status(const db::PoolCell& cell, const time::Clock& clock);

}  // namespace halvo::gaps
