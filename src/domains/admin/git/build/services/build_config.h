#pragma once
// The build configuration: the two built-in configurations, the release
// version of the desktop-shell configuration file, the check of a
// configuration, the platform descriptions and the status record. Relative
// paths are taken from the current directory.
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/git/build/models/build_records.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}
namespace halvo::env {
class Settings;
}
namespace halvo::time {
class Clock;
}

namespace halvo::build {

// Download address of the updater files: the Outside's HALVO_UPDATER_BASE_URL
// setting when set, else the public release location.
std::string default_updater_url(const Outside& outside);

// The configuration of the build screen ("./updater/" and friends).
BuildConfig default_build_config(const Outside& outside);
// The post-build defaults; dist_dir is the UPDATER_DIST_DIR setting when set (even empty).
BuildConfig resolve_build_dirs(const Outside& outside);

// The version of the first existing of src-vessa/vessa.conf.json,
// vessa.conf.json, ../src-vessa/vessa.conf.json; that file alone decides.
Result<std::string> read_config_version();
// The first usable version of four candidate files; files that cannot be
// read, parsed or lack a version are passed over.
Result<std::string> find_shell_config_version();

Status validate_build_config(const BuildConfig& config);

// "completed" -> Completed and so on; any other text is Initializing.
BuildStage stage_from_text(std::string_view text);
// The progress limited to 0..100, stamped with the clock's current time.
BuildStatus build_status_record(BuildStage stage, std::string message, float progress, const time::Clock& clock);

// The running system's description (through current_platform()).
BuildPlatform build_platform_info(const env::Settings& settings);
// Fails with the "not supported for postbuild operations" text off Windows.
Status check_postbuild_platform(const env::Settings& settings);
// The fixed list of platforms the build screen knows.
std::vector<BuildPlatform> supported_build_platforms();

}  // namespace halvo::build
