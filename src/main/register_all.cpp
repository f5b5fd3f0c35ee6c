#include "main/register_all.h"

#include "config/birthdate.h"
#include "config/connection_store.h"
#include "config/planning_commands.h"
#include "domains/admin/roadmap/commands.h"
#include "domains/admin/scripts/code_scalability/commands/scalability_commands.h"
#include "domains/admin/scripts/comment_density/commands.h"
#include "domains/admin/scripts/dependencies_update/commands.h"
#include "domains/admin/scripts/code_quality/commands/commands.h"
#include "domains/admin/scripts/git/branch/commands.h"
#include "domains/admin/scripts/git/build/commands/register.h"
#include "domains/admin/scripts/git/cleanup/commands/register.h"
#include "domains/admin/scripts/git/commit/commands/commit_message_commands.h"
#include "domains/admin/scripts/git/commit/commands/commit_type_commands.h"
#include "domains/admin/scripts/git/commit/scopes/scope_commands.h"
#include "domains/admin/scripts/git/release/commands/register.h"
#include "domains/admin/scripts/git/shared/register.h"
#include "domains/admin/scripts/modularity/commands.h"
#include "domains/health/withings/commands.h"
#include "domains/health/oura/history/commands.h"
#include "domains/health/oura/sync/commands.h"
#include "domains/health/yazio/commands/yazio_commands.h"
#include "domains/logging/commands.h"
#include "domains/productivity/timehalvo/aggregated/command.h"
#include "domains/productivity/lumen_day/commands/register.h"
#include "domains/productivity/timehalvo/dashboard/command.h"
#include "domains/productivity/timehalvo/gaps/command.h"
#include "domains/productivity/timehalvo/kanban/command.h"
#include "domains/productivity/timehalvo/time_tracking/command.h"
#include "domains/productivity/timehalvo/time_tracking/buzzer/buzzer_commands.h"
#include "domains/smarthome/switchbot/command/switchbot_commands.h"
#include "domains/smarthome/tuya/commands/tuya_commands.h"
#include "platform/shell/dispatcher.h"
#include "shared/token_commands/token_commands.h"

namespace halvo::app {

void register_all_commands(shell::Dispatcher& dispatcher) {
  // One line per subsystem.
  log::register_logging_commands(dispatcher);
  git::register_git_commands(dispatcher);
  token_commands::register_token_commands(dispatcher);
  config::register_connection_store_commands(dispatcher);
  config::register_birthdate_commands(dispatcher);
  config::register_planning_commands(dispatcher);
  time_tracking::register_tracking_commands(dispatcher);
  dashboard::register_dashboard_commands(dispatcher);
  kanban::register_kanban_commands(dispatcher);
  commit::register_commit_type_commands(dispatcher);
  commit::register_scope_commands(dispatcher);
  branch::register_branch_commands(dispatcher);
  roadmap::register_roadmap_commands(dispatcher);
  tuya::register_tuya_commands(dispatcher);
  switchbot::register_switchbot_commands(dispatcher);
  gaps::register_gap_commands(dispatcher);
  aggregated::register_aggregated_commands(dispatcher);
  lumen_day::register_routine_commands(dispatcher);
  release::register_release_commands(dispatcher);
  withings::register_withings_commands(dispatcher);
  oura::register_oura_sync_commands(dispatcher);
  yazio::register_yazio_commands(dispatcher);
  oura::register_oura_history_commands(dispatcher);
  commit::register_commit_message_commands(dispatcher);
  buzzer::register_buzzer_commands(dispatcher);
  build::register_build_commands(dispatcher);
  cleanup::register_cleanup_commands(dispatcher);
  modularity::register_modularity_commands(dispatcher);
  comment_density::register_comment_density_commands(dispatcher);
  code_scalability::register_scalability_commands(dispatcher);
  dependencies_update::register_dependency_commands(dispatcher);
  code_quality::register_code_quality_commands(dispatcher);
}

}  // namespace halvo::app
