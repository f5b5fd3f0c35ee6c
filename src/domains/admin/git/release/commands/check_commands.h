#pragma once
// The commands of the pre-release checks: one per standard check, a check by
// name, the run of all checks, the summary sink and the changelog path probe
// (their rows are in release/commands.cpp).
#include <string>

#include "domains/admin/git/release/models/check_records.h"
#include "domains/admin/git/release/models/release_records.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::release {

Result<std::string> validate_git_status(const Outside& outside);
Result<std::string> validate_version_info(const Outside& outside);
Result<std::string> validate_dependencies(const Outside& outside);
Result<std::string> validate_tests(const Outside& outside);
Result<std::string> validate_build(const Outside& outside);
Result<std::string> validate_changelog(const Outside& outside);
Result<std::string> run_individual_validation_check(const Outside& outside, std::string check_type);
Result<std::string> run_pre_release_checks(const Outside& outside, ReleaseConfig config);
Result<std::string> log_validation_results(PreReleaseChecks results);
Result<std::string> test_changelog_paths(const Outside& outside);

}  // namespace halvo::release
