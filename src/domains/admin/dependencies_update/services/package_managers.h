#pragma once
// Which package managers run on this machine: each one's `--version`, and
// which of its manifest and lock files lie in the working folder.
#include <vector>

#include "domains/admin/dependencies_update/models/records.h"

namespace halvo {
struct Outside;
}

namespace halvo::dependencies_update {

// pnpm, npm, yarn, cargo in this order, the available ones only; when none
// is, the two entries "npm not available" and "cargo not available".
std::vector<PackageManagerInfo> detect_package_managers(const Outside& outside);

// Whether that manager's probe succeeds.
bool check_manager_available(const Outside& outside, const PackageManager& manager);

}  // namespace halvo::dependencies_update
