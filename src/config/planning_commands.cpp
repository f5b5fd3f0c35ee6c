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
  using namespace shell::params;
  const db::PoolCell* c = &cell;
  room.async("add_workspace_cmd", {app_handle("app"), arg("name")}, [c](shell::Call& call) -> Result<std::string> {
    auto name = call.arg<std::string>("name");
    HALVO_TRY(name);
    return add_workspace_cmd(*name, *c);
  });
  room.async("add_aspect_cmd", {app_handle("app"), arg("workspaceName"), arg("aspectName"), arg("aspectConfig")}, [c](shell::Call& call) -> Result<std::string> {
    auto workspace = call.arg<std::string>("workspaceName");
    HALVO_TRY(workspace);
    auto aspect_name = call.arg<std::string>("aspectName");
    HALVO_TRY(aspect_name);
    auto aspect = call.arg<AspectConfig>("aspectConfig");
    HALVO_TRY(aspect);
    return add_aspect_cmd(*workspace, *aspect_name, *aspect, *c);
  });
  room.async("get_workspace_names_cmd", {app_handle("app")}, [c](shell::Call&) { return get_workspace_names_cmd(*c); });
  room.async("load_workspace_config", {app_handle("app")}, [c](shell::Call&) { return load_workspace_config(*c); });
  room.async("get_json_config_cmd", {app_handle("app")}, [c](shell::Call&) { return get_json_config_cmd(*c); });
  for (const char* name : {"save_workspace_config", "save_json_config_cmd"}) {
    room.async(name, {app_handle("app"), arg("config")}, [c](shell::Call& call) -> Result<std::string> {
      auto config = call.any("config");
      HALVO_TRY(config);
      return save_workspace_config(*config, *c);
    });
  }
  room.async("debug_settings_table", {app_handle("app")}, [c](shell::Call&) { return debug_settings_table(*c); });
  room.async("debug_workspaces_table", {app_handle("app")}, [c](shell::Call&) { return debug_workspaces_table(*c); });
  room.async("debug_database_content", {app_handle("app")}, [c](shell::Call&) { return debug_database_content(*c); });
  room.async("debug_workspace_loading", {app_handle("app")}, [c](shell::Call&) { return debug_workspace_loading(*c); });
}

}  // namespace halvo::config
