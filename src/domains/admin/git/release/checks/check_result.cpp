/*
 * Shared pieces for the checks: filing an issue into a result, starting a result that counts as
 * passed, and probing a path.
 */
#include "domains/admin/git/release/checks/checks.h"

namespace halvo::release {

// Leaves `passed` as it is, so a caller whose issue should fail the check clears that flag itself.
void add_issue(ValidationResult& result, ValidationIssue issue) {
  auto& list = issue.severity == IssueSeverity::Info || issue.severity == IssueSeverity::Warning ? result.warnings
                                                                                                  : result.errors;
  list.push_back(std::move(issue));
}

ValidationResult passing_result(std::string check_name) {
  ValidationResult result;
  result.check_name = std::move(check_name);
  result.passed = true;
  return result;
}

bool path_exists(const std::filesystem::path& path) {
  // With the error_code overload a failed lookup does not throw; a missing path yields false.
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::status(path, ec));
}

}  // namespace halvo::release
