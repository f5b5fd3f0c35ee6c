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
      std::make_tuple(field("id", &R::id), field("severity", &R::severity), field("message", &R::message),
                      field("description", &R::description), field("file", &R::file), field("line", &R::line),
                      field("fix_suggestion", &R::fix_suggestion));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::ValidationIssue);

template <>
struct halvo::json::Record<halvo::release::ValidationResult> {
  using R = halvo::release::ValidationResult;
  static constexpr std::string_view name = "ValidationResult";
  static constexpr auto fields =
      std::make_tuple(field("check_name", &R::check_name), field("passed", &R::passed),
                      field("warnings", &R::warnings), field("errors", &R::errors),
                      field("suggestions", &R::suggestions), field("required_fixes", &R::required_fixes));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::ValidationResult);

template <>
struct halvo::json::Record<halvo::release::PreReleaseChecks> {
  using R = halvo::release::PreReleaseChecks;
  static constexpr std::string_view name = "PreReleaseChecks";
  static constexpr auto fields = std::make_tuple(
      field("git_status", &R::git_status), field("version_validation", &R::version_validation),
      field("dependency_checks", &R::dependency_checks), field("test_results", &R::test_results),
      field("build_validation", &R::build_validation), field("changelog_validation", &R::changelog_validation),
      field("overall_passed", &R::overall_passed), field("total_warnings", &R::total_warnings),
      field("total_errors", &R::total_errors));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::PreReleaseChecks);
