#include "config/register.h"

#include "config/db_diagnostics.h"
#include "config/planning_records.h"
#include "config/workspace_commands.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"

namespace halvo::config {

void register_planning_commands(shell::Dispatcher& d, const db::PoolCell& cell) {
  const db::PoolCell* c = &cell;
  d.bind("add_workspace_cmd", [c](shell::Call& call) -> Result<std::string> {
    auto name = call.arg<std::string>("name");
    if (!name) return fail(name.error());
    return add_workspace_cmd(*name, *c);
  });
  d.bind("add_aspect_cmd", [c](shell::Call& call) -> Result<std::string> {
    auto workspace = call.arg<std::string>("workspaceName");
    if (!workspace) return fail(workspace.error());
    auto aspect_name = call.arg<std::string>("aspectName");
    if (!aspect_name) return fail(aspect_name.error());
    auto aspect = call.arg<AspectConfig>("aspectConfig");
    if (!aspect) return fail(aspect.error());
    return add_aspect_cmd(*workspace, *aspect_name, *aspect, *c);
  });
  d.bind("get_workspace_names_cmd", [c](shell::Call&) { return get_workspace_names_cmd(*c); });
  d.bind("load_workspace_config", [c](shell::Call&) { return load_workspace_config(*c); });
  d.bind("get_json_config_cmd", [c](shell::Call&) { return get_json_config_cmd(*c); });
  for (const char* name : {"save_workspace_config", "save_json_config_cmd"}) {
    d.bind(name, [c](shell::Call& call) -> Result<std::string> {
      auto config = call.any("config");
      if (!config) return fail(config.error());
      return save_workspace_config(*config, *c);
    });
  }
  d.bind("debug_settings_table", [c](shell::Call&) { return debug_settings_table(*c); });
  d.bind("debug_workspaces_table", [c](shell::Call&) { return debug_workspaces_table(*c); });
  d.bind("debug_database_content", [c](shell::Call&) { return debug_database_content(*c); });
  d.bind("debug_workspace_loading", [c](shell::Call&) { return debug_workspace_loading(*c); });
}

}  // namespace halvo::config
