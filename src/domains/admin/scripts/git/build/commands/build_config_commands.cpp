// The post-build run, the manifest, the configuration, platform and status
// commands; each answers in the CommandResponse envelope.
#include <array>

#include "domains/admin/scripts/git/build/commands/parts.h"
#include "domains/admin/scripts/git/build/services/build_config.h"
#include "domains/admin/scripts/git/build/services/postbuild.h"
#include "domains/admin/scripts/git/build/services/updater_manifest.h"
#include "domains/admin/scripts/git/cleanup/subsystem.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::build {
namespace {


// Turns a Status, which has no value, into a Result<bool> that answer_envelope can take: success
// becomes true and a failure keeps its error text.
Result<bool> done(const Status& s) {
  HALVO_TRY(s);
  return true;
}

Result<std::string> execute_postbuild(BuildRequest request, shell::App&) {
  return shell::answer_envelope(run_postbuild(request));
}

Result<std::string> generate_build_updater_config(std::string version, std::string bundle_dir, std::string updater_url,
                                                  std::string platform, std::string output_path) {
  // The writer's own value is not passed on. Its error is retyped as a Result<std::string> so that
  // both outcomes answer with the same type, and success gives a fixed sentence.
  auto written = build_updater_manifest(version, bundle_dir, updater_url, platform, output_path);
  if (!written) return shell::answer_envelope(Result<std::string>(fail(written.error())));
  return shell::answer_envelope_ok(std::string("Updater configuration generated successfully"));
}

// Text that names no stage is not an error: stage_from_text makes it Initializing. The record
// limits the progress, so 140 is reported as 100.
Result<std::string> get_build_service_status(std::string stage, std::string message, float progress) {
  return shell::answer_envelope_ok(build_status_record(stage_from_text(stage), std::move(message), progress));
}

Result<std::string> get_default_build_service_config() {
  auto config = default_build_config();
  // A failed version lookup is passed over here and the default's own version stays in place.
  // read_build_version_from_vessa runs the same lookup but reports the failure.
  if (auto version = find_shell_config_version()) config.version = std::move(*version);
  return shell::answer_envelope_ok(std::move(config));
}

Result<std::string> read_build_version_from_vessa() { return shell::answer_envelope(find_shell_config_version()); }

Result<std::string> validate_build_service_config(BuildConfig config) {
  return shell::answer_envelope(done(validate_build_config(config)));
}

// Answers true on Windows; elsewhere the envelope carries the "not supported" error, so the caller
// never receives a plain false.
Result<std::string> validate_build_platform() { return shell::answer_envelope(done(check_postbuild_platform())); }

Result<std::string> get_build_platform_info() { return shell::answer_envelope_ok(build_platform_info()); }

Result<std::string> get_supported_build_platforms() { return shell::answer_envelope_ok(supported_build_platforms()); }

}  // namespace

// The names in braces are the caller's argument names and follow the order of the handler's
// parameters. The compiler cannot check that order: generate_build_updater_config takes five
// strings, so two swapped names would still build and would mix up the values, for example the
// bundle folder and the output path.
void bind_build_config_commands(shell::Dispatcher& d) {
  shell::Room room(d, cleanup::kCleanupAndBuild);
  // The run may build the application: a long child stays off the shared workers.
  room.async("execute_postbuild", shell::handle(&execute_postbuild, {"request", "app"}), shell::Lane::blocking);
  room.async("generate_build_updater_config", shell::handle(&generate_build_updater_config, {"version", "bundleDir", "updaterUrl", "platform", "outputPath"}));
  room.async("get_build_service_status", shell::handle(&get_build_service_status, {"stage", "message", "progress"}));
  room.async("get_default_build_service_config", shell::handle(&get_default_build_service_config));
  room.async("read_build_version_from_vessa", shell::handle(&read_build_version_from_vessa));
  room.async("validate_build_service_config", shell::handle(&validate_build_service_config, {"config"}));
  room.async("validate_build_platform", shell::handle(&validate_build_platform));
  room.async("get_build_platform_info", shell::handle(&get_build_platform_info));
  room.async("get_supported_build_platforms", shell::handle(&get_supported_build_platforms));
}

}  // namespace halvo::build
