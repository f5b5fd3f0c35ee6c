// The rows of the configuration's commands: the connection settings, the
// birthdate and the planning configuration, one room of the settings.
#include "config/birthdate.h"
#include "config/connection_store.h"
#include "config/db_diagnostics.h"
#include "config/planning_records.h"
#include "config/register.h"
#include "config/subsystem.h"
#include "config/workspace_commands.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"
#include "shared/db/outside.h"
#include "support/result.h"

namespace halvo::config {

// Puts each command name next to the function that answers it; nothing is read or connected here.
// The name list after each handler runs parallel to its parameters, starting with "app" for the
// App reference, so the two must be changed together.
void register_settings_commands(shell::Dispatcher& d, const db::Outside& outside) {
  shell::Room room(d, kSettings);
  room.async("get_supabase_config_cmd", shell::handle([](shell::App&) { return get_supabase_config_cmd(); }, {"app"}));
  // Both values are plain strings, so swapping them in the handler, the name list or the call
  // would still compile and store each under the other's member.
  room.async("set_supabase_config", shell::handle([](shell::App&, std::string url, std::string key) -> Result<std::string> {
    return set_supabase_config(url, key);
  }, {"app", "url", "key"}));
  room.async("get_database_url_cmd", shell::handle([](shell::App&) { return get_database_url_cmd(); }, {"app"}));
  room.async("set_database_url", shell::handle([](shell::App&, std::string url) -> Result<std::string> {
    return set_database_url(url);
  }, {"app", "url"}));
  room.async("debug_store_status", shell::handle([](shell::App&) { return debug_store_status(); }, {"app"}));

  // The two birthdate commands are the only ones registered with sync; the rest of the room uses
  // async.
  room.sync("save_birthdate", shell::handle([](shell::App&, std::string date) -> Result<std::string> {
    return save_birthdate_cmd(date);
  }, {"app", "date"}));
  room.sync("get_birthdate", shell::handle([](shell::App&) { return get_birthdate_cmd(); }, {"app"}));

  // The planning configuration, on the room's pool.
  const db::PoolCell* c = &outside.pool();
  // The handlers below capture the cell's address, not the cell, so the object behind
  // outside.pool() must live as long as they can be called.
  room.async("add_workspace_cmd", shell::handle([c](shell::App&, std::string name) -> Result<std::string> {
    return add_workspace_cmd(name, *c);
  }, {"app", "name"}));
  // The argument names differ from the C++ ones here: workspace belongs to "workspaceName" by its
  // position. The aspect arrives as a typed AspectConfig, while the save command further down
  // takes the configuration as a plain JSON value.
  room.async("add_aspect_cmd", shell::handle([c](shell::App&, std::string workspace, std::string aspect_name, AspectConfig aspect) -> Result<std::string> {
    return add_aspect_cmd(workspace, aspect_name, aspect, *c);
  }, {"app", "workspaceName", "aspectName", "aspectConfig"}));
  room.async("get_workspace_names_cmd", shell::handle([c](shell::App&) { return get_workspace_names_cmd(*c); }, {"app"}));
  room.async("load_workspace_config", shell::handle([c](shell::App&) { return load_workspace_config(*c); }, {"app"}));
  room.async("get_json_config_cmd", shell::handle([c](shell::App&) { return get_json_config_cmd(*c); }, {"app"}));
  // Two names of one command.
  auto save = [c](shell::App&, json::Value config) { return save_workspace_config(config, *c); };
  // Both rows are built from the same lambda, so a change to it reaches both names.
  room.async("save_workspace_config", shell::handle(save, {"app", "config"}));
  room.async("save_json_config_cmd", shell::handle(save, {"app", "config"}));
  // The debug handlers pass on the cell rather than a pool, so a pool that cannot be had becomes
  // the error of that one call and does not disturb registration.
  room.async("debug_settings_table", shell::handle([c](shell::App&) { return debug_settings_table(*c); }, {"app"}));
  room.async("debug_workspaces_table", shell::handle([c](shell::App&) { return debug_workspaces_table(*c); }, {"app"}));
  room.async("debug_database_content", shell::handle([c](shell::App&) { return debug_database_content(*c); }, {"app"}));
  room.async("debug_workspace_loading", shell::handle([c](shell::App&) { return debug_workspace_loading(*c); }, {"app"}));
}

}  // namespace halvo::config
