/*
 * Binds the planning commands to the dispatcher, each as a thin lambda that hands its arguments
 * and the pool cell to a function of this namespace. A call runs from the room through
 * shell::handle into the lambda, and the function's Result goes back as it is. The bindings share
 * nothing but the pointer to the cell.
 */
#include "config/register.h"

#include "config/db_diagnostics.h"
#include "config/planning_records.h"
#include "config/subsystem.h"
#include "config/workspace_commands.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::config {

void register_planning_commands(shell::Dispatcher& d, const db::PoolCell& cell) {
  shell::Room room(d, kSettings);
  // The lambdas copy this pointer, not the cell, so the cell must outlive the bindings.
  const db::PoolCell* c = &cell;
  room.async("add_workspace_cmd", shell::handle([c](shell::App&, std::string name) -> Result<std::string> {
    return add_workspace_cmd(name, *c);
  }, {"app", "name"}));
  // The names pair up by position with the lambda's parameters; reorder both lists together.
  room.async("add_aspect_cmd", shell::handle([c](shell::App&, std::string workspace, std::string aspect_name, AspectConfig aspect) -> Result<std::string> {
    return add_aspect_cmd(workspace, aspect_name, aspect, *c);
  }, {"app", "workspaceName", "aspectName", "aspectConfig"}));
  room.async("get_workspace_names_cmd", shell::handle([c](shell::App&) { return get_workspace_names_cmd(*c); }, {"app"}));
  room.async("load_workspace_config", shell::handle([c](shell::App&) { return load_workspace_config(*c); }, {"app"}));
  room.async("get_json_config_cmd", shell::handle([c](shell::App&) { return get_json_config_cmd(*c); }, {"app"}));
  // Two names of one command.
  auto save = [c](shell::App&, json::Value config) { return save_workspace_config(config, *c); };
  // `config` is taken as a plain json::Value so that a document of the wrong shape is answered by
  // save_app_config with its "Parse error: " text.
  room.async("save_workspace_config", shell::handle(save, {"app", "config"}));
  room.async("save_json_config_cmd", shell::handle(save, {"app", "config"}));
  room.async("debug_settings_table", shell::handle([c](shell::App&) { return debug_settings_table(*c); }, {"app"}));
  room.async("debug_workspaces_table", shell::handle([c](shell::App&) { return debug_workspaces_table(*c); }, {"app"}));
  room.async("debug_database_content", shell::handle([c](shell::App&) { return debug_database_content(*c); }, {"app"}));
  room.async("debug_workspace_loading", shell::handle([c](shell::App&) { return debug_workspace_loading(*c); }, {"app"}));
}

}  // namespace halvo::config
