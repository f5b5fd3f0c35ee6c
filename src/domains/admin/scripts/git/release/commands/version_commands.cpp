/*
 * Answers the version screen: reading the current version, checking and raising version texts, and
 * writing a version into chosen files. Calculations take the current version from the caller and
 * hand the new one back without storing it, so a change reaches files only through
 * update_version_files. The discovery and per-file commands at the end answer with constants
 * instead.
 */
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

Result<std::string> get_version_info() { return shell::answer_envelope(read_current_version()); }

// This list is what the caller can choose from, so a new VersionFileType has to be added here to
// be offered.
Result<std::string> get_version_file_types() {
  std::vector<VersionFileType> types{VersionFileType::PackageJson, VersionFileType::CargoToml,
                                     VersionFileType::VersionTxt, VersionFileType::Custom};
  return shell::answer_envelope_ok(std::move(types));
}

Result<std::string> validate_version(std::string version) {
  return shell::answer_envelope(is_valid_semver(version));
}

// The kind of release is decoded into the enum before the call, so an unknown word never reaches
// the calculation.
Result<std::string> calculate_new_version_command(ReleaseType type, std::string current) {
  return shell::answer_envelope(calculate_new_version(type, current));
}

// The part is fixed at compile time, which gives three plain functions with one parameter. Their
// addresses can be bound like any other handler, and the caller sends just the current version.
template <BumpPart part>
Result<std::string> bump_command(std::string current) {
  return shell::answer_envelope(bump_version_text(current, part));
}

// The parts are joined as given with one hyphen: "1.2.0" and "beta.1" make "1.2.0-beta.1". The
// suffix should come without its own hyphen, or the result has two.
Result<std::string> add_pre_release_suffix(std::string version, std::string suffix) {
  return shell::answer_envelope_ok(version + "-" + suffix);
}

// The caller supplies the list of files, so the ones to change are named by the request and not
// searched for here.
Result<std::string> update_version_files_command(std::string version, std::vector<VersionFile> files) {
  return shell::answer_envelope(update_version_files(version, files));
}

// The commands below read and write no file: the version screen serves
// these fixed values.
Result<std::string> discover_version_files() {
  std::vector<VersionFile> files{
      {"package.json", "1.0.0", "1.0.0", VersionFileType::PackageJson, false},
      {"src-vessa/Cargo.toml", "1.0.0", "1.0.0", VersionFileType::CargoToml, false},
  };
  return shell::answer_envelope_ok(std::move(files));
}

// One handler stands behind three command names, so a change here alters the answer for
// package.json, Cargo.toml and the version text file alike.
Result<std::string> fixed_version() { return shell::answer_envelope_ok(std::string("1.0.0")); }

// The version must be given and be a string, but its content is not looked at; the answer is a
// success without data.
Result<std::string> version_not_written(std::string /*version*/) {
  return shell::answer_envelope_done();
}

}  // namespace

void bind_version_commands(shell::Dispatcher& dispatcher) {
  shell::Room room(dispatcher, kReleaseFlow);
  room.async("get_version_info", shell::handle(&get_version_info));
  room.async("get_version_file_types", shell::handle(&get_version_file_types));
  room.async("validate_version", shell::handle(&validate_version, {"version"}));
  // Names are matched by position: "releaseType" fills the first parameter and "currentVersion"
  // the second, so swapping them would feed each the wrong value.
  room.async("calculate_new_version", shell::handle(&calculate_new_version_command, {"releaseType", "currentVersion"}));
  // The three bump commands differ only in the template argument, which must agree with the
  // command's name.
  room.async("bump_major_version", shell::handle(&bump_command<BumpPart::major>, {"currentVersion"}));
  room.async("bump_minor_version", shell::handle(&bump_command<BumpPart::minor>, {"currentVersion"}));
  room.async("bump_patch_version", shell::handle(&bump_command<BumpPart::patch>, {"currentVersion"}));
  room.async("add_pre_release_suffix", shell::handle(&add_pre_release_suffix, {"version", "suffix"}));
  room.async("update_version_files", shell::handle(&update_version_files_command, {"version", "files"}));
  room.async("discover_version_files", shell::handle(&discover_version_files));
  room.async("get_package_json_version", shell::handle(&fixed_version));
  room.async("get_cargo_toml_version", shell::handle(&fixed_version));
  room.async("get_version_txt_version", shell::handle(&fixed_version));
  // These share one handler too, and differ from update_version_files, which passes its version on
  // to the service.
  room.async("update_package_json_version", shell::handle(&version_not_written, {"version"}));
  room.async("update_cargo_toml_version", shell::handle(&version_not_written, {"version"}));
  room.async("update_version_txt_version", shell::handle(&version_not_written, {"version"}));
}

}  // namespace halvo::release
