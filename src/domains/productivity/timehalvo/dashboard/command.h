#pragma once
// The dashboard's commands: calculate_shortfalls, plan_for_today_chunks,
// calculate_annual_on_track_factor and fetch_config_settings. None keeps
// anything between calls.
#include "shared/db/pg_pool.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::dashboard {

// The planning configuration as one JSON value (keys in ascending order at every depth),
// logged on the way: "Loading workspace configuration", then "Configuration loaded
// successfully - Keys: N" or "Failed to load configuration - Error: E". Errors: the
// configuration loader's text unchanged.
Result<json::Value> fetch_config_settings(const db::PoolCell& cell = db::pg_pool_cell());

}  // namespace halvo::dashboard
