/*
 * Defines check findings as plain structs and registers them with the JSON layer. A
 * ValidationIssue sits in the warnings or errors of a ValidationResult, and PreReleaseChecks holds
 * six of those results with their summary. The registrations at the end are extern, and
 * check_records.cpp holds the matching instances.
 */
#pragma once
// The records of the pre-release checks as they travel inside a release
// result: one finding, one check's result and the summary of all checks.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/json/json.h"

namespace halvo::release {

enum class IssueSeverity { Info, Warning, Error, Critical };

struct ValidationIssue {
  std::string id;
  IssueSeverity severity = IssueSeverity::Info;
  std::string message;
  std::string description;
  std::optional<std::string> file;
  std::optional<std::uint64_t> line;
  std::optional<std::string> fix_suggestion;

  // Compares member by member; in the records below this makes the order of issues in a list count
  // too.
  bool operator==(const ValidationIssue&) const = default;
};

struct ValidationResult {
  std::string check_name;
  // Starts as false, so a result that was never filled in does not read as a passed check.
  bool passed = false;
  std::vector<ValidationIssue> warnings;
  std::vector<ValidationIssue> errors;
  std::vector<std::string> suggestions;
  std::vector<std::string> required_fixes;

  bool operator==(const ValidationResult&) const = default;
};

struct PreReleaseChecks {
  ValidationResult git_status;
  ValidationResult version_validation;
  ValidationResult dependency_checks;
  ValidationResult test_results;
  ValidationResult build_validation;
  ValidationResult changelog_validation;
  // This flag and the two totals are stored, not derived from the six results, so whoever fills
  // the record must keep them in step.
  bool overall_passed = false;
  std::uint64_t total_warnings = 0;
  std::uint64_t total_errors = 0;

  bool operator==(const PreReleaseChecks&) const = default;
};

}  // namespace halvo::release

template <>
struct halvo::json::EnumNames<halvo::release::IssueSeverity> {
  using S = halvo::release::IssueSeverity;
  // A new severity needs a pair here and a larger array size.
  static constexpr std::array<std::pair<S, std::string_view>, 4> values{
      {{S::Info, "Info"}, {S::Warning, "Warning"}, {S::Error, "Error"}, {S::Critical, "Critical"}}};
};

// Fields are listed by hand, so a member added to the struct must be added here as well to take
// part in the JSON form.
HALVO_JSON_EXTERN_RECORD_OF(halvo::release, ValidationIssue,
                            HALVO_FIELDS(id, severity, message, description, file, line, fix_suggestion));

HALVO_JSON_EXTERN_RECORD_OF(halvo::release, ValidationResult,
                            HALVO_FIELDS(check_name, passed, warnings, errors, suggestions, required_fixes));

HALVO_JSON_EXTERN_RECORD_OF(halvo::release, PreReleaseChecks,
                            HALVO_FIELDS(git_status, version_validation, dependency_checks, test_results,
                                         build_validation, changelog_validation, overall_passed, total_warnings,
                                         total_errors));
