#pragma once
// What the code-quality commands answer: the tool status, the reports of one back-end
// or front-end run, and the merged result of a full analysis.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "domains/admin/code_analysis/code_quality/code_issue.h"
#include "support/json/json.h"

namespace halvo::code_quality {

struct ToolAvailability {
  bool backend_available = false;
  bool frontend_available = false;
  std::string cargo_path;
  bool tsc_available = false;
  bool eslint_available = false;
};

struct BackendAnalysisReport {
  bool success = false;
  std::string command;
  std::uint64_t duration_ms = 0;
  std::uint32_t total_warnings = 0;
  std::uint32_t total_errors = 0;
  std::uint32_t auto_fixable = 0;
  std::vector<IssueTab> warning_tabs;
  bool other_warnings = false;
  std::optional<std::string> error;
};

struct FrontendAnalysisReport {
  bool success = false;
  std::string command;
  std::uint64_t duration_ms = 0;
  std::uint32_t total_issues = 0;
  std::vector<IssueTab> issue_tabs;
  std::optional<std::string> error;
};

struct AnalysisCommandResult {
  bool success = false;
  std::string command = "full-analysis";
  std::uint64_t duration_ms = 0;
  std::uint32_t total_issues = 0;
  std::uint32_t auto_fixable = 0;
  std::vector<IssueTab> issue_tabs;
  std::optional<std::string> error;
};

// A report with success false, zero counts, no tabs, and the given command and error.
BackendAnalysisReport failed_backend_report(std::string command, std::string error);
FrontendAnalysisReport failed_frontend_report(std::string command, std::string error);

// The back-end run then the front-end run, merged: tabs back end first, not sorted again.
AnalysisCommandResult merge_full_analysis(BackendAnalysisReport backend, FrontendAnalysisReport frontend);

}  // namespace halvo::code_quality

template <>
struct halvo::json::Record<halvo::code_quality::ToolAvailability> {
  using T = halvo::code_quality::ToolAvailability;
  static constexpr std::string_view name = "ToolAvailability";
  static constexpr Keys keys = Keys::camel_case;
  static constexpr auto fields = std::make_tuple(
      field("backend_available", &T::backend_available), field("frontend_available", &T::frontend_available),
      field("cargo_path", &T::cargo_path), field("tsc_available", &T::tsc_available),
      field("eslint_available", &T::eslint_available));
};
HALVO_JSON_EXTERN_RECORD(halvo::code_quality::ToolAvailability);

template <>
struct halvo::json::Record<halvo::code_quality::BackendAnalysisReport> {
  using T = halvo::code_quality::BackendAnalysisReport;
  static constexpr std::string_view name = "BackendAnalysisReport";
  static constexpr Keys keys = Keys::camel_case;
  static constexpr auto fields = std::make_tuple(
      field("success", &T::success), field("command", &T::command), field("duration_ms", &T::duration_ms),
      field("total_warnings", &T::total_warnings), field("total_errors", &T::total_errors),
      field("auto_fixable", &T::auto_fixable), field("warning_tabs", &T::warning_tabs),
      field("other_warnings", &T::other_warnings), field("error", &T::error));
};
HALVO_JSON_EXTERN_RECORD(halvo::code_quality::BackendAnalysisReport);

template <>
struct halvo::json::Record<halvo::code_quality::FrontendAnalysisReport> {
  using T = halvo::code_quality::FrontendAnalysisReport;
  static constexpr std::string_view name = "FrontendAnalysisReport";
  static constexpr Keys keys = Keys::camel_case;
  static constexpr auto fields =
      std::make_tuple(field("success", &T::success), field("command", &T::command),
                      field("duration_ms", &T::duration_ms), field("total_issues", &T::total_issues),
                      field("issue_tabs", &T::issue_tabs), field("error", &T::error));
};
HALVO_JSON_EXTERN_RECORD(halvo::code_quality::FrontendAnalysisReport);

template <>
struct halvo::json::Record<halvo::code_quality::AnalysisCommandResult> {
  using T = halvo::code_quality::AnalysisCommandResult;
  static constexpr std::string_view name = "AnalysisCommandResult";
  static constexpr auto fields = std::make_tuple(
      field("success", &T::success), field("command", &T::command), field("duration_ms", &T::duration_ms),
      field("total_issues", &T::total_issues), field("auto_fixable", &T::auto_fixable),
      field("issue_tabs", &T::issue_tabs), field("error", &T::error));
};
HALVO_JSON_EXTERN_RECORD(halvo::code_quality::AnalysisCommandResult);
