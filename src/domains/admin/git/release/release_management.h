#pragma once
// The release area's check at start-up: whether the working directory is a
// git repository and which version files it holds. It keeps nothing and
// reports one line when done, whatever it found.
#include <functional>
#include <string_view>
#include <vector>

#include "domains/admin/git/release/models/release_records.h"

namespace halvo {
struct Outside;
}

namespace halvo::release {

// The version files of the working directory that hold a version, in the
// order package.json, Cargo.toml, version.txt, VERSION, version; a file that
// cannot be read is passed over.
std::vector<VersionFile> scan_version_files();

// Probes the repository (git through the Outside's runner), scans the
// version files, then writes "✅ Release Management System initialized
// successfully" to `line`. Runs git, so it belongs on a worker that may block.
void init_release_management(const Outside& outside, const std::function<void(std::string_view)>& line);

}  // namespace halvo::release
