/*
 * Judges the project's version information before a release. One read supplies the version, its
 * validity and the versions found in the files; the tests that follow are independent, so a run
 * can report several issues. A bad format or differing files fail the check, while 0.0.0 draws a
 * warning.
 */
#include "domains/admin/git/release/checks/checks.h"
#include "domains/admin/git/release/services/version_service.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::release {

Result<ValidationResult> run_version_check() {
  HALVO_ASSIGN_OR_RETURN(auto info, read_current_version());
  auto result = passing_result("Version Validation");

  if (!info.is_valid) {
    result.passed = false;
    add_issue(result, {"invalid_version", IssueSeverity::Error, "Invalid version format",
                       "Version '" + text::quoted_start(info.current_version) + "' does not follow semantic versioning",
                       std::nullopt, std::nullopt, "Use semantic versioning format: major.minor.patch"});
  }
  const auto& files = info.files_to_update;
  bool consistent = true;
  // Compares each file's text with the first one's. An empty list never enters the loop, so
  // front() is not called on it, and it counts as consistent.
  for (const auto& f : files) consistent = consistent && f.current_version == files.front().current_version;
  if (!consistent) {
    result.passed = false;
    std::string list = "[";
    // One entry per file, repeats included: 1.0.0, 1.0.0 and 1.1.0 are listed as three versions in
    // file order.
    for (std::size_t i = 0; i < files.size(); ++i)
      list += (i ? ", " : "") + text::debug_quote(files[i].current_version);
    add_issue(result, {"inconsistent_versions", IssueSeverity::Error, "Inconsistent versions across files",
                       "Found different versions: " + list + "]", std::nullopt, std::nullopt,
                       "Ensure all version files have the same version"});
  }
  if (info.current_version == "0.0.0")
    add_issue(result, {"zero_version", IssueSeverity::Warning, "Version is 0.0.0",
                       "Consider using a proper version number for release", std::nullopt, std::nullopt,
                       "Set version to 1.0.0 or appropriate version"});
  return result;
}

}  // namespace halvo::release
