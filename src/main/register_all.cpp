#include "main/register_all.h"

#include "config/register.h"
#include "domains/admin/roadmap/register.h"
#include "domains/admin/code_analysis/code_quality/register.h"
#include "domains/admin/code_analysis/code_scalability/register.h"
#include "domains/admin/code_analysis/comment_density/register.h"
#include "domains/admin/dependencies_update/register.h"
#include "domains/admin/git/branch/register.h"
#include "domains/admin/git/build/register.h"
#include "domains/admin/git/cleanup/register.h"
#include "domains/admin/git/commit/register.h"
#include "domains/admin/git/release/register.h"
#include "domains/admin/git/shared/register.h"
#include "domains/admin/code_analysis/modularity/register.h"
#include "domains/health/oura/register.h"
#include "domains/health/withings/register.h"
#include "domains/health/yazio/register.h"
#include "domains/logging/register.h"
#include "domains/productivity/lumen_day/register.h"
#include "domains/productivity/timehalvo/aggregated/register.h"
#include "domains/productivity/timehalvo/dashboard/register.h"
#include "domains/productivity/timehalvo/gaps/register.h"
#include "domains/productivity/timehalvo/kanban/register.h"
#include "domains/productivity/timehalvo/time_tracking/buzzer/register.h"
#include "domains/productivity/timehalvo/time_tracking/register.h"
#include "domains/smarthome/switchbot/register.h"
#include "domains/smarthome/tuya/register.h"
#include "platform/shell/dispatcher.h"
#include "shared/db/outside.h"
#include "shared/token_commands/register.h"

namespace halvo::app {

void register_all_commands(shell::Dispatcher& dispatcher, const db::Outside& outside) {
  // One line per subsystem.
  log::register_logging_commands(dispatcher);
  git::register_git_commands(dispatcher, outside);
  token_commands::register_token_commands(dispatcher, outside);
  config::register_settings_commands(dispatcher, outside);
  time_tracking::register_tracking_commands(dispatcher, outside);
  dashboard::register_dashboard_commands(dispatcher, outside);
  kanban::register_kanban_commands(dispatcher, outside);
  commit::register_commit_type_commands(dispatcher);
  commit::register_scope_commands(dispatcher, outside);
  branch::register_branch_commands(dispatcher, outside);
  roadmap::register_roadmap_commands(dispatcher, outside);
  tuya::register_tuya_commands(dispatcher, outside);
  switchbot::register_switchbot_commands(dispatcher, outside);
  gaps::register_gap_commands(dispatcher, outside);
  aggregated::register_aggregated_commands(dispatcher, outside);
  lumen_day::register_routine_commands(dispatcher, outside);
  release::register_release_commands(dispatcher, outside);
  withings::register_withings_commands(dispatcher, outside);
  oura::register_oura_sync_commands(dispatcher, outside);
  yazio::register_yazio_commands(dispatcher, outside);
  oura::register_oura_history_commands(dispatcher, outside);
  commit::register_commit_message_commands(dispatcher, outside);
  buzzer::register_buzzer_commands(dispatcher, outside);
  build::register_build_commands(dispatcher, outside);
  cleanup::register_cleanup_commands(dispatcher, outside);
  modularity::register_modularity_commands(dispatcher, outside);
  comment_density::register_comment_density_commands(dispatcher, outside);
  code_scalability::register_scalability_commands(dispatcher, outside);
  dependencies_update::register_dependency_commands(dispatcher, outside);
  code_quality::register_code_quality_commands(dispatcher, outside);
}

}  // namespace halvo::app
