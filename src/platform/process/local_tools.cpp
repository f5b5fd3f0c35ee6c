/*
 * Prepares commands that question locally installed tools, by setting their environment and
 * supplying a time limit.
 */
#include "platform/process/local_tools.h"

#include <string>

#include "platform/env/seconds_setting.h"
#include "platform/env/settings.h"

namespace halvo::process {

// Entries in env_set replace inherited variables of the same name in child_environment, so the
// user's own values for these do not reach the child.
void keep_package_tools_offline(Command& command) {
  command.env_set["npm_config_offline"] = "true";
  command.env_set["npm_config_update_notifier"] = "false";
  command.env_set["npm_config_audit"] = "false";
  command.env_set["npm_config_fund"] = "false";
  command.env_set["COREPACK_ENABLE_NETWORK"] = "0";
  command.env_set["COREPACK_ENABLE_DOWNLOAD_PROMPT"] = "0";
}

std::chrono::milliseconds probe_time_limit(const env::Settings& settings) {
  return env::seconds_setting(settings, "HALVO_TOOL_PROBE_TIMEOUT_SECS", std::chrono::seconds(10));
}

}  // namespace halvo::process
