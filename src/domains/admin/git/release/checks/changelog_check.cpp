/*
 * Two separate changelog checks: one looks for an existing CHANGELOG.md and recent commits, the
 * other renders a changelog to see whether generation works. Both start from a passing result and
 * add issues to it, but they treat failure differently: the first hands a failed commit query to
 * its caller as an error, the second turns a failed rendering into an issue.
 */
#include <filesystem>

#include "domains/admin/git/release/checks/checks.h"
#include "domains/admin/git/release/services/changelog_service.h"
#include "domains/admin/git/release/services/git_service.h"
#include "domains/logging/log.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "platform/outside/outside.h"

namespace halvo::release {

namespace {

constexpr std::string_view kDomain = "admin";
const log::Origin kOrigin{.module = "release-validation"};

}  // namespace

Result<ValidationResult> run_changelog_check(const Outside& outside) {
  auto result = passing_result("Changelog");
  bool found = false;
  // Both paths are relative to the current working directory, and the first that exists ends the
  // search.
  for (const char* candidate : {"CHANGELOG.md", "../CHANGELOG.md"}) {
    if (!path_exists(candidate)) continue;
    log::info(kDomain, kOrigin, std::string("✅ CHANGELOG.md found at: ") + candidate);
    found = true;
    break;
  }
  if (!found)
    add_issue(result, {"no_changelog", IssueSeverity::Warning, "No CHANGELOG.md found",
                       "Consider creating a changelog for better release documentation", std::nullopt, std::nullopt,
                       "Create CHANGELOG.md in root directory or enable automatic changelog generation"});
  // At most the ten commits asked for are needed here, since the check just tests whether there
  // are any.
  HALVO_ASSIGN_OR_RETURN(auto commits, read_commit_log(outside, 10, std::nullopt));
  if (commits.empty())
    add_issue(result, {"no_recent_commits", IssueSeverity::Warning, "No recent commits found",
                       "Consider if this release is necessary", std::nullopt, std::nullopt, std::nullopt});
  return result;
}

ValidationResult run_changelog_generation_check(const Outside& outside) {
  auto result = passing_result("Changelog Generation");
  log::info(kDomain, kOrigin, "🔍 Testing changelog generation...");
  auto rendered = render_changelog(outside, std::nullopt, "1.0.0");
  // The caller gets a plain result and no error channel, so the failure text has to travel in the
  // issue.
  if (!rendered) {
    log::error(kDomain, kOrigin, "❌ Changelog generation failed: " + rendered.error().text());
    result.passed = false;
    add_issue(result, {"changelog_generation_failed", IssueSeverity::Error, "Changelog generation failed",
                       "Failed to generate changelog: " + rendered.error().text(), std::nullopt, std::nullopt,
                       "Check git repository and commit history"});
    return result;
  }
  const auto& changelog = *rendered;
  const auto length = std::to_string(changelog.size());
  log::info(kDomain, kOrigin, "✅ Changelog generated successfully");
  log::info(kDomain, kOrigin, "📄 Changelog length: " + length + " characters");
  std::string preview = changelog;
  // Cuts on a character boundary near 500 bytes, since a cut at a fixed byte could split a
  // multi-byte UTF-8 character. A text of exactly 500 bytes is logged whole.
  if (changelog.size() > 500)
    preview = std::string(text::whole_chars_prefix(changelog, 500)) +
              "...\n\n[TRUNCATED - Full changelog is " + length + " characters]";
  log::info(kDomain, kOrigin, "📋 Changelog Preview:\n" + preview);
  // Carries the full text; the shortening above applies to the log alone.
  result.suggestions.push_back("CHANGELOG_PREVIEW:" + changelog);
  return result;
}

}  // namespace halvo::release
