#pragma once
// The untracked days since the last day a session started (UTC dates), with
// proposed hours for each, in the shape of a gap-fill request; and the
// diagnostic view of the tracking table that the detection works from.
//
// Errors of detect_tracking_gap: "DB Pool Fehler: " + the pool's text;
// "Fehler beim Ermitteln des letzten Tracking-Tages: " + the database's text.
// Errors of debug_tracking_status: "DB Pool Fehler: ", "Fehler beim Zählen der
// Records: ", "Fehler beim Ermitteln des Datumsbereichs: ", "Fehler beim
// Ermitteln der letzten Aktivität: ", each + the cause.
#include "shared/db/pg_pool.h"
#include "support/json/json.h"
#include "support/result.h"
#include "support/time/clock.h"
#include "support/time/types.h"

namespace halvo::gaps {

// Weekday base × season factor of the day's month, kept within 2.0 to 10.0.
double default_day_hours(time::Date day);

Result<json::Value> detect_tracking_gap(const db::PoolCell& cell, const time::Clock& clock);
Result<json::Value> debug_tracking_status(const db::PoolCell& cell, const time::Clock& clock);

}  // namespace halvo::gaps
