#pragma once
// The release run and the smart commit (their rows are in
// release/commands.cpp).
#include <string>

#include "domains/admin/git/release/models/release_records.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::release {

Result<std::string> execute_release(const Outside& outside, ReleaseConfig config);
Result<std::string> create_smart_commit_command(const Outside& outside, std::string message, bool auto_stage);

}  // namespace halvo::release
