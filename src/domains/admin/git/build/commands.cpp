// The rows of the build screen's commands; their handlers are in
// build_config_commands, build_file_commands and signing_commands.
#include "domains/admin/git/build/commands/build_config_commands.h"
#include "domains/admin/git/build/commands/build_file_commands.h"
#include "domains/admin/git/build/commands/signing_commands.h"
#include "domains/admin/git/build/register.h"
#include "domains/admin/git/cleanup/subsystem.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"

namespace halvo::build {

// Binds each command name to its handler. The names in braces are the arguments in the order of
// the handler's parameters, without `outside`: "bundleDir" stands second because bundle_dir is the
// second parameter after it. Reordering a handler's parameters means reordering its list here as
// well.
void register_build_commands(shell::Dispatcher& dispatcher, const Outside& outside) {
  // The room's constant belongs to the cleanup folder's subsystem header, so a change there
  // reaches these commands too.
  shell::Room room(dispatcher, cleanup::kCleanupAndBuild);
  // The run may build the application: a long child stays off the shared workers.
  room.async("execute_postbuild", shell::handle(outside, &execute_postbuild, {"request", "app"}), shell::Lane::blocking);
  // This row and those below name no lane and so take the default of room.async.
  room.async("generate_build_updater_config", shell::handle(outside, &generate_build_updater_config, {"version", "bundleDir", "updaterUrl", "platform", "outputPath"}));
  room.async("get_build_service_status", shell::handle(outside, &get_build_service_status, {"stage", "message", "progress"}));
  room.async("get_default_build_service_config", shell::handle(outside, &get_default_build_service_config));
  // This handler has no parameters at all, so neither `outside` nor a name list is passed.
  room.async("read_build_version_from_vessa", shell::handle(&read_build_version_from_vessa));
  room.async("validate_build_service_config", shell::handle(&validate_build_service_config, {"config"}));
  // Takes no platform argument: the handler checks the setting held by `outside`, so a caller
  // can't ask about another platform.
  room.async("validate_build_platform", shell::handle(outside, &validate_build_platform));
  room.async("get_build_platform_info", shell::handle(outside, &get_build_platform_info));
  room.async("get_supported_build_platforms", shell::handle(&get_supported_build_platforms));

  // The two queries about a file go without `outside`, while the three commands that prepare,
  // clean or fill directories receive it.
  room.async("validate_build_file", shell::handle(&validate_build_file, {"filePath"}));
  room.async("get_build_file_size", shell::handle(&get_build_file_size, {"filePath"}));
  room.async("ensure_build_directory_exists", shell::handle(outside, &ensure_build_directory_exists, {"dirPath"}));
  room.async("clean_build_directory", shell::handle(outside, &clean_build_directory, {"dirPath", "excludeItems"}));
  room.async("copy_build_files", shell::handle(outside, &copy_build_files, {"files"}));

  // The signing handlers work from "app" instead of `outside`; the two setters take the new value
  // as their second argument.
  room.async("check_signing_keys_configured", shell::handle(&check_signing_keys_configured, {"app"}));
  room.async("get_vessa_signing_password", shell::handle(&get_vessa_signing_password, {"app"}));
  room.async("set_vessa_signing_password", shell::handle(&set_vessa_signing_password, {"app", "password"}));
  room.async("setup_vessa_signing_environment", shell::handle(&setup_vessa_signing_environment, {"app"}));
  room.async("get_vessa_signing_private_key", shell::handle(&get_vessa_signing_private_key, {"app"}));
  room.async("set_vessa_signing_private_key", shell::handle(&set_vessa_signing_private_key, {"app", "privateKey"}));
}

}  // namespace halvo::build
