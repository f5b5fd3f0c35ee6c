/*
 * Loads the planning configuration through the given pool cell, converts it to JSON and logs the
 * start and the outcome.
 */
#include "domains/productivity/timehalvo/dashboard/fetch_config_settings.h"

#include "config/planning_config.h"
#include "domains/logging/log.h"
#include "shared/db/pg_pool.h"
#include "support/result.h"

namespace halvo::dashboard {

Result<json::Value> fetch_config_settings(const db::PoolCell& cell) {
  const log::Origin at{.module = "timehalvo", .file = "fetch_config_settings", .function = "fetch_config_settings"};
  log::info("productivity", at, "Loading workspace configuration");
  auto config = config::load_app_config(cell);
  if (!config) {
    // The text is taken for the log first, because the next line moves the error out.
    log::error("productivity", at, "Failed to load configuration - Error: " + config.error().text());
    return fail(std::move(config.error()));
  }
  json::Value value = json::to_value(*config);
  // size() counts the top-level keys, not the nested ones.
  log::info("productivity", at, "Configuration loaded successfully - Keys: " + std::to_string(value.size()));
  return value;
}

}  // namespace halvo::dashboard
