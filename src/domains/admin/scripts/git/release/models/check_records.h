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

  bool operator==(const ValidationIssue&) const = default;
};

struct ValidationResult {
  std::string check_name;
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
  bool overall_passed = false;
  std::uint64_t total_warnings = 0;
  std::uint64_t total_errors = 0;

  bool operator==(const PreReleaseChecks&) const = default;
};

}  // namespace halvo::release

template <>
struct halvo::json::EnumNames<halvo::release::IssueSeverity> {
  using S = halvo::release::IssueSeverity;
  static constexpr std::array<std::pair<S, std::string_view>, 4> values{
      {{S::Info, "Info"}, {S::Warning, "Warning"}, {S::Error, "Error"}, {S::Critical, "Critical"}}};
};

template <>
struct halvo::json::Record<halvo::release::ValidationIssue> {
  using R = halvo::release::ValidationIssue;
  static constexpr std::string_view name = "ValidationIssue";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(R, id), HALVO_FIELD(R, severity), HALVO_FIELD(R, message),
                      HALVO_FIELD(R, description), HALVO_FIELD(R, file), HALVO_FIELD(R, line),
                      HALVO_FIELD(R, fix_suggestion));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::ValidationIssue);

template <>
struct halvo::json::Record<halvo::release::ValidationResult> {
  using R = halvo::release::ValidationResult;
  static constexpr std::string_view name = "ValidationResult";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(R, check_name), HALVO_FIELD(R, passed),
                      HALVO_FIELD(R, warnings), HALVO_FIELD(R, errors),
                      HALVO_FIELD(R, suggestions), HALVO_FIELD(R, required_fixes));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::ValidationResult);

template <>
struct halvo::json::Record<halvo::release::PreReleaseChecks> {
  using R = halvo::release::PreReleaseChecks;
  static constexpr std::string_view name = "PreReleaseChecks";
  static constexpr auto fields = std::make_tuple(
      HALVO_FIELD(R, git_status), HALVO_FIELD(R, version_validation),
      HALVO_FIELD(R, dependency_checks), HALVO_FIELD(R, test_results),
      HALVO_FIELD(R, build_validation), HALVO_FIELD(R, changelog_validation),
      HALVO_FIELD(R, overall_passed), HALVO_FIELD(R, total_warnings),
      HALVO_FIELD(R, total_errors));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::PreReleaseChecks);
