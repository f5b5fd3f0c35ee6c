#pragma once
// Checks of what reaches a package manager's command line: package names by
// npm's or Cargo's name grammar (never beginning with "-"), requested
// versions by the characters a version may hold.
#include <string_view>

#include "domains/admin/dependencies_update/models/records.h"
#include "support/result.h"

namespace halvo::dependencies_update {

// "Package name cannot be empty", "Package name too long (max 214 characters)",
// "Package name contains invalid characters". npm: an optional "@scope/" and a
// name of URL-safe characters (letters, digits, "-", ".", "_", "~", "!", "*",
// "'", "(", ")"), neither part beginning with "." or "_"; Cargo: letters,
// digits, "-" and "_", beginning with a letter, at most 64 characters.
Status check_package_name(std::string_view name, const PackageManager& manager);

// "Version cannot be empty", "Version contains invalid characters": letters,
// digits, ".", "-" and "+" only, not beginning with "-".
Status check_version_text(std::string_view version);

}  // namespace halvo::dependencies_update
