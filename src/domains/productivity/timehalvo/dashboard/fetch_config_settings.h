#pragma once
// fetch_config_settings: the planning configuration as the dashboard reads it.
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::db {
class PoolCell;
}

namespace halvo::dashboard {

// The planning configuration as one JSON value (keys in ascending order at every depth),
// logged on the way: "Loading workspace configuration", then "Configuration loaded
// successfully - Keys: N" or "Failed to load configuration - Error: E". Errors: the
// configuration loader's text unchanged.
Result<json::Value> fetch_config_settings(const db::PoolCell& cell);

}  // namespace halvo::dashboard
