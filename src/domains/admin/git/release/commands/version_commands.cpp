/*
 * Answers version requests by passing them to the version services and wrapping what they return.
 * Reading, checking, calculating and bumping versions and updating version files are done by those
 * services; the suffix command and the fixed-value commands build their answers here.
 */
#include "domains/admin/git/release/commands/version_commands.h"

#include "domains/admin/git/release/services/version_files.h"
#include "domains/admin/git/release/services/version_service.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/outside/outside.h"
#include "support/result.h"

namespace halvo::release {

Result<std::string> get_version_info() { return shell::answer_envelope(read_current_version()); }

Result<std::string> get_version_file_types() {
  std::vector<VersionFileType> types{VersionFileType::PackageJson, VersionFileType::CargoToml,
                                     VersionFileType::VersionTxt, VersionFileType::Custom};
  return shell::answer_envelope_ok(std::move(types));
}

Result<std::string> validate_version(std::string version) {
  return shell::answer_envelope(is_valid_semver(version));
}

// The clock is taken from outside, so the time used in the calculation is the one the caller's
// Outside supplies.
Result<std::string> calculate_new_version_command(const Outside& outside, ReleaseType type, std::string current) {
  return shell::answer_envelope(calculate_new_version(type, current, outside.time()));
}

// The part to bump is a template argument, so one body serves three commands that each take only
// the current version.
template <BumpPart part>
Result<std::string> bump_command(std::string current) {
  return shell::answer_envelope(bump_version_text(current, part));
}
// The header only declares the template and its body is visible in this file alone, so these
// instantiations are what other files link against. A further BumpPart value used as a command
// needs its own line here.
template Result<std::string> bump_command<BumpPart::major>(std::string);
template Result<std::string> bump_command<BumpPart::minor>(std::string);
template Result<std::string> bump_command<BumpPart::patch>(std::string);

// Plain text joining, with neither part parsed: "1.2.0" and "beta.1" give "1.2.0-beta.1".
Result<std::string> add_pre_release_suffix(std::string version, std::string suffix) {
  return shell::answer_envelope_ok(version + "-" + suffix);
}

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

Result<std::string> fixed_version() { return shell::answer_envelope_ok(std::string("1.0.0")); }

Result<std::string> version_not_written(std::string /*version*/) {
  return shell::answer_envelope_done();
}

}  // namespace halvo::release
