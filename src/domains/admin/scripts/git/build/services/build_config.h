#pragma once
// The build configuration: the two built-in configurations, the release
// version of the desktop-shell configuration file, the check of a
// configuration, the platform descriptions and the status record. Relative
// paths are taken from the current directory.
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/scripts/git/build/models/build_records.h"
#include "support/result.h"

namespace halvo::build {

// Download address of the updater files: HALVO_UPDATER_BASE_URL when set,
// else the public release location.
std::string default_updater_url();

// The configuration of the build screen ("./updater/" and friends).
BuildConfig default_build_config();
// The post-build defaults; dist_dir is UPDATER_DIST_DIR when set (even empty).
BuildConfig resolve_build_dirs();

// The version of the first existing of src-vessa/vessa.conf.json,
// vessa.conf.json, ../src-vessa/vessa.conf.json; that file alone decides.
Result<std::string> read_config_version();
// The first usable version of four candidate files; files that cannot be
// read, parsed or lack a version are passed over.
Result<std::string> find_shell_config_version();

Status validate_build_config(const BuildConfig& config);

// "completed" -> Completed and so on; any other text is Initializing.
BuildStage stage_from_text(std::string_view text);
// The progress limited to 0..100, stamped with the current time.
BuildStatus build_status_record(BuildStage stage, std::string message, float progress);

// The running system's description (through current_platform()).
BuildPlatform build_platform_info();
// Fails with the "not supported for postbuild operations" text off Windows.
Status check_postbuild_platform();
// The fixed list of platforms the build screen knows.
std::vector<BuildPlatform> supported_build_platforms();

}  // namespace halvo::build
