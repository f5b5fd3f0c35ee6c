/*
 * Turns requests for pre-release checks into answer text. The single-check commands go through
 * answer_check, which hands a check name to run_validation_check and wraps the outcome, while the
 * run of all checks goes to run_all_release_checks with the release config. Nothing is kept here
 * between calls.
 */
#include "domains/admin/git/release/commands/check_commands.h"

#include "domains/admin/git/release/checks/checks.h"
#include "platform/outside/outside.h"
#include "platform/shell/answer.h"
#include "support/result.h"

namespace halvo::release {

namespace {

// The answer of one check by its name.
Result<std::string> answer_check(const Outside& outside, std::string_view check_name) {
  return shell::answer_envelope(run_validation_check(outside, check_name));
}

}  // namespace

// The names given by these six commands equal the field names of PreReleaseChecks, not the command
// names: validate_tests asks for "test_results".
Result<std::string> validate_git_status(const Outside& outside) { return answer_check(outside, "git_status"); }
Result<std::string> validate_version_info(const Outside& outside) {
  return answer_check(outside, "version_validation");
}
Result<std::string> validate_dependencies(const Outside& outside) { return answer_check(outside, "dependency_checks"); }
Result<std::string> validate_tests(const Outside& outside) { return answer_check(outside, "test_results"); }
Result<std::string> validate_build(const Outside& outside) { return answer_check(outside, "build_validation"); }
Result<std::string> validate_changelog(const Outside& outside) {
  return answer_check(outside, "changelog_validation");
}

// The caller's text is passed on unchanged, so a name outside the standard six is left to
// run_validation_check to deal with.
Result<std::string> run_individual_validation_check(const Outside& outside, std::string check_type) {
  return answer_check(outside, check_type);
}

Result<std::string> run_pre_release_checks(const Outside& outside, ReleaseConfig config) {
  return shell::answer_envelope(run_all_release_checks(outside, config));
}

// The summary is read and dropped: nothing is logged or stored.
Result<std::string> log_validation_results(PreReleaseChecks /*results*/) {
  return shell::answer_envelope_done();
}

Result<std::string> test_changelog_paths(const Outside& outside) {
  return shell::answer_envelope_ok(changelog_paths_report(outside));
}

}  // namespace halvo::release
