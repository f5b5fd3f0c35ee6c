/*
 * Maps the name of a check to the function that runs it. Names are compared exactly, case
 * included, and one that matches nothing yields a failed result, not an error.
 */
#include "domains/admin/git/release/checks/checks.h"

#include "support/text/quoted_start.h"
#include "platform/outside/outside.h"

namespace halvo::release {

Result<ValidationResult> run_validation_check(const Outside& outside, std::string_view check_type) {
  if (check_type == "git_status") return run_git_status_check(outside);
  if (check_type == "version_validation") return run_version_check();
  // Checks that return a plain ValidationResult are wrapped into a successful Result here; the git
  // status, version and changelog checks can hand their own failure through.
  if (check_type == "dependency_checks") return run_dependency_check(outside);
  if (check_type == "test_results") return run_test_check(outside);
  if (check_type == "build_validation") return run_build_check(outside);
  if (check_type == "changelog_validation") return run_changelog_check(outside);
  if (check_type == "changelog_generation") return run_changelog_generation_check(outside);
  if (check_type == "changelog_paths") return run_changelog_paths_check(outside);

  ValidationResult unknown;
  unknown.check_name = "Unknown check: " + text::quoted_start(check_type);
  unknown.passed = false;
  // The suggestion spells out the names tested above by hand, so a new branch needs its name added
  // here too.
  unknown.errors.push_back(
      {"unknown_check", IssueSeverity::Error, "Unknown validation check: " + text::quoted_start(check_type),
       "The requested validation check type is not supported", std::nullopt, std::nullopt,
       "Use one of: git_status, version_validation, dependency_checks, test_results, build_validation, "
       "changelog_validation, changelog_generation, changelog_paths"});
  return unknown;
}

}  // namespace halvo::release
