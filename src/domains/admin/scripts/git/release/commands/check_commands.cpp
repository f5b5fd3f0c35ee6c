/*
 * Exposes the pre-release checks as commands. The named checks and the check chosen by the caller
 * run through the same run_validation_check, while the full run takes a release configuration and
 * goes through run_all_release_checks. A check's result or failure travels in the envelope.
 */
#include "domains/admin/scripts/git/release/commands/check_commands.h"

#include "domains/admin/scripts/git/release/checks/checks.h"
#include "domains/admin/scripts/git/release/subsystem.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::release {

namespace {

// The handler of one check by its name.
auto fixed_check(std::string_view check_name) {
  // The lambda keeps a view, not a copy, of the name. The text must therefore outlive the
  // registered handler, which holds for the string literals passed below; a name built at run time
  // would dangle.
  return [check_name]() -> Result<std::string> { return shell::answer_envelope(run_validation_check(check_name)); };
}

Result<std::string> run_individual_validation_check(std::string check_type) {
  return shell::answer_envelope(run_validation_check(check_type));
}

// The configuration is decoded from the call before this runs, so a malformed one starts no check.
Result<std::string> run_pre_release_checks(ReleaseConfig config) {
  return shell::answer_envelope(run_all_release_checks(config));
}

// The summary is read and dropped: nothing is logged or stored.
Result<std::string> log_validation_results(PreReleaseChecks /*results*/) {
  return shell::answer_envelope_done();
}

// The report is plain text with no failure path, so it is wrapped as a success directly.
Result<std::string> test_changelog_paths() { return shell::answer_envelope_ok(changelog_paths_report()); }

}  // namespace

void bind_check_commands(shell::Dispatcher& dispatcher) {
  shell::Room room(dispatcher, kReleaseChecks);
  // These names are the keys run_validation_check looks for, so renaming one means changing both
  // places. The blocking lane keeps the checks off the shared workers.
  room.async("validate_git_status", shell::handle(fixed_check("git_status")), shell::Lane::blocking);
  room.async("validate_version_info", shell::handle(fixed_check("version_validation")), shell::Lane::blocking);
  room.async("validate_dependencies", shell::handle(fixed_check("dependency_checks")), shell::Lane::blocking);
  room.async("validate_tests", shell::handle(fixed_check("test_results")), shell::Lane::blocking);
  room.async("validate_build", shell::handle(fixed_check("build_validation")), shell::Lane::blocking);
  room.async("validate_changelog", shell::handle(fixed_check("changelog_validation")), shell::Lane::blocking);
  room.async("run_individual_validation_check", shell::handle(&run_individual_validation_check, {"checkType"}), shell::Lane::blocking);
  room.async("run_pre_release_checks", shell::handle(&run_pre_release_checks, {"config"}), shell::Lane::blocking);
  // The one command here without the blocking lane, since it does no work beyond decoding its
  // argument.
  room.async("log_validation_results", shell::handle(&log_validation_results, {"results"}));
  room.async("test_changelog_paths", shell::handle(&test_changelog_paths), shell::Lane::blocking);
}

}  // namespace halvo::release
