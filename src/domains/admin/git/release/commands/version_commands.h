#pragma once
// The version commands and the version file commands of the release screen
// (their rows are in release/commands.cpp).
#include <string>
#include <vector>

#include "domains/admin/git/release/models/release_records.h"
#include "domains/admin/git/release/services/version_service.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::release {

Result<std::string> get_version_info();
Result<std::string> get_version_file_types();
Result<std::string> validate_version(std::string version);
// The new version, a pre-release stamped with the clock's time.
Result<std::string> calculate_new_version_command(const Outside& outside, ReleaseType type, std::string current);
// bump_major_version, bump_minor_version, bump_patch_version.
template <BumpPart part>
Result<std::string> bump_command(std::string current);
Result<std::string> add_pre_release_suffix(std::string version, std::string suffix);
Result<std::string> update_version_files_command(std::string version, std::vector<VersionFile> files);
// The commands below read and write no file: the version screen serves
// these fixed values.
Result<std::string> discover_version_files();
Result<std::string> fixed_version();
Result<std::string> version_not_written(std::string version);

}  // namespace halvo::release
