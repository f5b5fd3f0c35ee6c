#include "domains/admin/scripts/git/release/commands/version_commands.h"

#include "domains/admin/scripts/git/release/services/version_files.h"
#include "domains/admin/scripts/git/release/services/version_service.h"
#include "domains/admin/scripts/git/release/subsystem.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::release {

namespace {

using shell::Call;

Result<std::string> get_version_info(Call&) { return shell::answer_envelope(read_current_version()); }

Result<std::string> get_version_file_types(Call&) {
  std::vector<VersionFileType> types{VersionFileType::PackageJson, VersionFileType::CargoToml,
                                     VersionFileType::VersionTxt, VersionFileType::Custom};
  return shell::answer_envelope_ok(std::move(types));
}

Result<std::string> validate_version(Call& call) {
  auto version = call.arg<std::string>("version");
  HALVO_TRY(version);
  return shell::answer_envelope(is_valid_semver(*version));
}

Result<std::string> calculate_new_version_command(Call& call) {
  auto type = call.arg<ReleaseType>("releaseType");
  HALVO_TRY(type);
  auto current = call.arg<std::string>("currentVersion");
  HALVO_TRY(current);
  return shell::answer_envelope(calculate_new_version(*type, *current));
}

template <BumpPart part>
Result<std::string> bump_command(Call& call) {
  auto current = call.arg<std::string>("currentVersion");
  HALVO_TRY(current);
  return shell::answer_envelope(bump_version_text(*current, part));
}

Result<std::string> add_pre_release_suffix(Call& call) {
  auto version = call.arg<std::string>("version");
  HALVO_TRY(version);
  auto suffix = call.arg<std::string>("suffix");
  HALVO_TRY(suffix);
  return shell::answer_envelope_ok(*version + "-" + *suffix);
}

Result<std::string> update_version_files_command(Call& call) {
  auto version = call.arg<std::string>("version");
  HALVO_TRY(version);
  auto files = call.arg<std::vector<VersionFile>>("files");
  HALVO_TRY(files);
  return shell::answer_envelope(update_version_files(*version, *files));
}

// The commands below read and write no file: the version screen serves
// these fixed values.
Result<std::string> discover_version_files(Call&) {
  std::vector<VersionFile> files{
      {"package.json", "1.0.0", "1.0.0", VersionFileType::PackageJson, false},
      {"src-vessa/Cargo.toml", "1.0.0", "1.0.0", VersionFileType::CargoToml, false},
  };
  return shell::answer_envelope_ok(std::move(files));
}

Result<std::string> fixed_version(Call&) { return shell::answer_envelope_ok(std::string("1.0.0")); }

Result<std::string> version_not_written(Call& call) {
  auto version = call.arg<std::string>("version");
  HALVO_TRY(version);
  return shell::answer_envelope_done();
}

}  // namespace

void bind_version_commands(shell::Dispatcher& dispatcher) {
  shell::Room room(dispatcher, kReleaseFlow);
  using namespace shell::params;
  room.async("get_version_info", {}, get_version_info);
  room.async("get_version_file_types", {}, get_version_file_types);
  room.async("validate_version", {arg("version")}, validate_version);
  room.async("calculate_new_version", {arg("releaseType"), arg("currentVersion")}, calculate_new_version_command);
  room.async("bump_major_version", {arg("currentVersion")}, bump_command<BumpPart::major>);
  room.async("bump_minor_version", {arg("currentVersion")}, bump_command<BumpPart::minor>);
  room.async("bump_patch_version", {arg("currentVersion")}, bump_command<BumpPart::patch>);
  room.async("add_pre_release_suffix", {arg("version"), arg("suffix")}, add_pre_release_suffix);
  room.async("update_version_files", {arg("version"), arg("files")}, update_version_files_command);
  room.async("discover_version_files", {}, discover_version_files);
  room.async("get_package_json_version", {}, fixed_version);
  room.async("get_cargo_toml_version", {}, fixed_version);
  room.async("get_version_txt_version", {}, fixed_version);
  room.async("update_package_json_version", {arg("version")}, version_not_written);
  room.async("update_cargo_toml_version", {arg("version")}, version_not_written);
  room.async("update_version_txt_version", {arg("version")}, version_not_written);
}

}  // namespace halvo::release
