#pragma once
// The pre-release checks of the developed project. Each works on the project
// as found from the current directory and yields one ValidationResult; a
// failure means only that data the check cannot do without (the repository
// status, the version information, the commit log) could not be read.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "domains/admin/git/release/models/check_records.h"
#include "domains/admin/git/release/models/release_records.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::release {

// Issues filed by severity: Info and Warning under `warnings`, the rest
// under `errors`.
void add_issue(ValidationResult& result, ValidationIssue issue);
ValidationResult passing_result(std::string check_name);
// Whether the file system reports metadata for the path, links followed;
// any kind of entry counts.
bool path_exists(const std::filesystem::path& path);

Result<ValidationResult> run_git_status_check(const Outside& outside);
Result<ValidationResult> run_version_check();
ValidationResult run_dependency_check(const Outside& outside);
ValidationResult run_build_check(const Outside& outside);
Result<ValidationResult> run_changelog_check(const Outside& outside);
ValidationResult run_changelog_generation_check(const Outside& outside);
ValidationResult run_changelog_paths_check(const Outside& outside);

// `cargo test` here, then in "src-vessa", each run ended (with its whole
// process group) after `limit` (the setting HALVO_RELEASE_TEST_TIMEOUT_SECS,
// default 600 s, when not given).
std::chrono::milliseconds default_test_time_limit(const Outside& outside);
ValidationResult run_test_check(const Outside& outside, std::optional<std::chrono::milliseconds> limit = std::nullopt);

// The check of that exact name, or a failed "Unknown check: NAME" result.
Result<ValidationResult> run_validation_check(const Outside& outside, std::string_view check_type);

// The six standard checks one after the other, folded into one summary.
Result<PreReleaseChecks> run_all_release_checks(const Outside& outside, const ReleaseConfig& config);

// The report of the command `test_changelog_paths`.
std::string changelog_paths_report(const Outside& outside);

}  // namespace halvo::release
