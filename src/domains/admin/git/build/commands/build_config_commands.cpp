/*
 * Answers the build configuration commands by calling a build service and wrapping what it returns
 * in the shell's answer envelope. Results that can fail go through answer_envelope, plain values
 * through answer_envelope_ok. The clock and the platform setting come from `outside`, not from the
 * system directly.
 */
#include "domains/admin/git/build/commands/build_config_commands.h"

#include "domains/admin/git/build/services/build_config.h"
#include "domains/admin/git/build/services/postbuild.h"
#include "domains/admin/git/build/services/updater_manifest.h"
#include "platform/outside/outside.h"
#include "platform/shell/answer.h"
#include "support/result.h"

namespace halvo::build {
namespace {

// Gives a bare Status a value to put in the envelope: an error is returned as it is, success
// becomes true.
Result<bool> done(const Status& s) {
  HALVO_TRY(s);
  return true;
}

}  // namespace

// The App parameter is unnamed because the run needs only the request and `outside`.
Result<std::string> execute_postbuild(const Outside& outside, BuildRequest request, shell::App&) {
  return shell::answer_envelope(run_postbuild(request, outside));
}

Result<std::string> generate_build_updater_config(const Outside& outside, std::string version, std::string bundle_dir,
                                                  std::string updater_url, std::string platform,
                                                  std::string output_path) {
  auto written = build_updater_manifest(version, bundle_dir, updater_url, platform, output_path, outside);
  // The error is rewrapped as a Result<std::string>, the same type of value as the success text
  // below; whatever else `written` holds isn't passed on.
  if (!written) return shell::answer_envelope(Result<std::string>(fail(written.error())));
  return shell::answer_envelope_ok(std::string("Updater configuration generated successfully"));
}

Result<std::string> get_build_service_status(const Outside& outside, std::string stage, std::string message,
                                             float progress) {
  // The stage arrives as text and is converted first; the record is stamped with the time from
  // `outside`.
  return shell::answer_envelope_ok(
      build_status_record(stage_from_text(stage), std::move(message), progress, outside.time()));
}

Result<std::string> get_default_build_service_config(const Outside& outside) {
  auto config = default_build_config(outside);
  // A version found in the shell configuration replaces the default one. If the lookup fails, its
  // error is dropped and the default stays, whereas read_build_version_from_vessa reports the same
  // failure to its caller.
  if (auto version = find_shell_config_version()) config.version = std::move(*version);
  return shell::answer_envelope_ok(std::move(config));
}

Result<std::string> read_build_version_from_vessa() { return shell::answer_envelope(find_shell_config_version()); }

Result<std::string> validate_build_service_config(BuildConfig config) {
  return shell::answer_envelope(done(validate_build_config(config)));
}

Result<std::string> validate_build_platform(const Outside& outside) {
  return shell::answer_envelope(done(check_postbuild_platform(outside.setting())));
}

Result<std::string> get_build_platform_info(const Outside& outside) {
  return shell::answer_envelope_ok(build_platform_info(outside.setting()));
}

Result<std::string> get_supported_build_platforms() { return shell::answer_envelope_ok(supported_build_platforms()); }

}  // namespace halvo::build
