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

using shell::Call;

Result<bool> done(const Status& s) {
  HALVO_TRY(s);
  return true;
}

Result<std::string> execute_postbuild(Call& call) {
  auto request = call.arg<BuildRequest>("request");
  HALVO_TRY(request);
  return shell::answer_envelope(run_postbuild(*request));
}

Result<std::string> generate_build_updater_config(Call& call) {
  std::array<std::string, 5> args;
  constexpr std::array<std::string_view, 5> keys{"version", "bundleDir", "updaterUrl", "platform", "outputPath"};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    auto v = call.arg<std::string>(keys[i]);
    HALVO_TRY(v);
    args[i] = std::move(*v);
  }
  auto written = build_updater_manifest(args[0], args[1], args[2], args[3], args[4]);
  if (!written) return shell::answer_envelope(Result<std::string>(fail(written.error())));
  return shell::answer_envelope_ok(std::string("Updater configuration generated successfully"));
}

Result<std::string> get_build_service_status(Call& call) {
  auto stage = call.arg<std::string>("stage");
  HALVO_TRY(stage);
  auto message = call.arg<std::string>("message");
  HALVO_TRY(message);
  auto progress = call.arg<float>("progress");
  HALVO_TRY(progress);
  return shell::answer_envelope_ok(build_status_record(stage_from_text(*stage), std::move(*message), *progress));
}

Result<std::string> get_default_build_service_config(Call&) {
  auto config = default_build_config();
  if (auto version = find_shell_config_version()) config.version = std::move(*version);
  return shell::answer_envelope_ok(std::move(config));
}

Result<std::string> read_build_version_from_vessa(Call&) { return shell::answer_envelope(find_shell_config_version()); }

Result<std::string> validate_build_service_config(Call& call) {
  auto config = call.arg<BuildConfig>("config");
  HALVO_TRY(config);
  return shell::answer_envelope(done(validate_build_config(*config)));
}

Result<std::string> validate_build_platform(Call&) { return shell::answer_envelope(done(check_postbuild_platform())); }

Result<std::string> get_build_platform_info(Call&) { return shell::answer_envelope_ok(build_platform_info()); }

Result<std::string> get_supported_build_platforms(Call&) { return shell::answer_envelope_ok(supported_build_platforms()); }

}  // namespace

void bind_build_config_commands(shell::Dispatcher& d) {
  shell::Room room(d, cleanup::kCleanupAndBuild);
  using namespace shell::params;
  // The run may build the application: a long child stays off the shared workers.
  room.async("execute_postbuild", {arg("request"), app_handle("app")}, execute_postbuild, shell::Lane::blocking);
  room.async("generate_build_updater_config", {arg("version"), arg("bundleDir"), arg("updaterUrl"), arg("platform"), arg("outputPath")}, generate_build_updater_config);
  room.async("get_build_service_status", {arg("stage"), arg("message"), arg("progress")}, get_build_service_status);
  room.async("get_default_build_service_config", {}, get_default_build_service_config);
  room.async("read_build_version_from_vessa", {}, read_build_version_from_vessa);
  room.async("validate_build_service_config", {arg("config")}, validate_build_service_config);
  room.async("validate_build_platform", {}, validate_build_platform);
  room.async("get_build_platform_info", {}, get_build_platform_info);
  room.async("get_supported_build_platforms", {}, get_supported_build_platforms);
}

}  // namespace halvo::build
