#include "main/register_all.h"

#include "config/birthdate.h"
#include "config/connection_store.h"
#include "config/planning_commands.h"
#include "domains/admin/scripts/git/shared/register.h"
#include "domains/health/oura/history/commands.h"
#include "domains/health/oura/sync/commands.h"
#include "domains/logging/commands.h"
#include "domains/productivity/timehalvo/aggregated/command.h"
#include "domains/productivity/timehalvo/dashboard/command.h"
#include "domains/productivity/timehalvo/gaps/command.h"
#include "domains/productivity/timehalvo/kanban/command.h"
#include "domains/productivity/timehalvo/time_tracking/command.h"
#include "platform/shell/dispatcher.h"
#include "shared/token_commands/token_commands.h"

namespace halvo::app {

void register_all_commands(shell::Dispatcher& dispatcher) {
  // One line per subsystem.
  log::register_logging_commands(dispatcher);
  git::register_git_commands(dispatcher);
  oauth::register_token_commands(dispatcher);
  config::register_connection_store_commands(dispatcher);
  config::register_birthdate_commands(dispatcher);
  config::register_planning_commands(dispatcher);
  tracking::register_tracking_commands(dispatcher);
  dashboard::register_dashboard_commands(dispatcher);
  kanban::register_kanban_commands(dispatcher);
  gaps::register_gap_commands(dispatcher);
  aggregated::register_aggregated_commands(dispatcher);
  oura::register_oura_sync_commands(dispatcher);
  oura::register_oura_history_commands(dispatcher);
}

}  // namespace halvo::app
