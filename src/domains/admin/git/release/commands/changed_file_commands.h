#pragma once
// The changed-file commands of the release and commit screens (their rows
// are in release/commands.cpp).
#include <string>

#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::release {

// The paths `git status --porcelain` lists in GIT_REPOSITORY_PATH (a setting)
// when set, else in the current directory. Every listing names a file in one
// shown form (git::shown_path), which the commands that take paths turn back
// into git's bytes.
Result<std::string> get_changed_files(const Outside& outside);
Result<std::string> get_changed_files_for_path(const Outside& outside, std::string folder);
Result<std::string> get_changed_files_for_diff(const Outside& outside);
Result<std::string> get_auto_selected_files(const Outside& outside);

}  // namespace halvo::release
