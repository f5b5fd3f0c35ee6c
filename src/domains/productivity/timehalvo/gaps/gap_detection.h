#pragma once
// The untracked days since the last day a session started (UTC dates), with
// proposed hours for each, in the shape of a gap-fill request.
//
// Errors: "DB Pool Fehler: " + the pool's text; "Fehler beim Ermitteln des
// letzten Tracking-Tages: " + the database's text.
#include "shared/db/pg_pool.h"
#include "support/json/json.h"
#include "support/result.h"
#include "support/time/clock.h"
#include "support/time/types.h"

namespace halvo::gaps {

// Weekday base × season factor of the day's month, kept within 2.0 to 10.0.
double default_day_hours(time::Date day);

Result<json::Value> detect_tracking_gap(const db::PoolCell& cell, const time::Clock& clock);

}  // namespace halvo::gaps
