/*
 * Runs the release checks one after another and folds their results into a single summary with a
 * verdict and totals. Each result passes through one helper that can only lower the verdict, and
 * the totals are counted at the end from the stored fields.
 */
#include "domains/admin/git/release/checks/checks.h"
#include "support/result.h"
#include "platform/outside/outside.h"

namespace halvo::release {

namespace {

ValidationResult skipped_changelog() {
  auto result = passing_result("Changelog");
  result.warnings.push_back({"changelog_skipped", IssueSeverity::Info, "Changelog generation skipped",
                             "Changelog generation was disabled", std::nullopt, std::nullopt, std::nullopt});
  return result;
}

}  // namespace

Result<PreReleaseChecks> run_all_release_checks(const Outside& outside, const ReleaseConfig& config) {
  PreReleaseChecks summary;
  // The fields are marked passed up front, so that skipping validation returns a passing summary
  // without running a check.
  for (auto* r : {&summary.git_status, &summary.version_validation, &summary.dependency_checks,
                  &summary.test_results, &summary.build_validation, &summary.changelog_validation})
    r->passed = true;
  summary.overall_passed = true;
  if (config.skip_validation) return summary;

  // A check that ran lowers the verdict when it failed or listed a warning.
  auto store = [&](ValidationResult& field, ValidationResult result) {
    if (!result.passed || !result.warnings.empty()) summary.overall_passed = false;
    field = std::move(result);
  };
  // An error from the git, version or changelog check ends the run without a summary; the other
  // three report their failures inside their results.
  HALVO_ASSIGN_OR_RETURN(auto git, run_git_status_check(outside));
  store(summary.git_status, std::move(git));
  HALVO_ASSIGN_OR_RETURN(auto version, run_version_check());
  store(summary.version_validation, std::move(version));
  store(summary.dependency_checks, run_dependency_check(outside));
  store(summary.test_results, run_test_check(outside));
  store(summary.build_validation, run_build_check(outside));
  if (config.generate_changelog) {
    HALVO_ASSIGN_OR_RETURN(auto changelog, run_changelog_check(outside));
    store(summary.changelog_validation, std::move(changelog));
  } else {
    // Assigned without store(), whose warning test would turn the verdict false for a changelog
    // that was switched off on purpose. Its one notice still counts in total_warnings below.
    summary.changelog_validation = skipped_changelog();
  }

  for (const auto* r : {&summary.git_status, &summary.version_validation, &summary.dependency_checks,
                        &summary.test_results, &summary.build_validation, &summary.changelog_validation}) {
    summary.total_warnings += r->warnings.size();
    summary.total_errors += r->errors.size();
  }
  return summary;
}

}  // namespace halvo::release
