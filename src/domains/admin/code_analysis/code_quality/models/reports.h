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

HALVO_JSON_EXTERN_CAMEL_RECORD_OF(halvo::code_quality, ToolAvailability,
                                  HALVO_FIELDS(backend_available, frontend_available, cargo_path, tsc_available,
                                               eslint_available));

HALVO_JSON_EXTERN_CAMEL_RECORD_OF(halvo::code_quality, BackendAnalysisReport,
                                  HALVO_FIELDS(success, command, duration_ms, total_warnings, total_errors,
                                               auto_fixable, warning_tabs, other_warnings, error));

HALVO_JSON_EXTERN_CAMEL_RECORD_OF(halvo::code_quality, FrontendAnalysisReport,
                                  HALVO_FIELDS(success, command, duration_ms, total_issues, issue_tabs, error));

HALVO_JSON_EXTERN_RECORD_OF(halvo::code_quality, AnalysisCommandResult,
                            HALVO_FIELDS(success, command, duration_ms, total_issues, auto_fixable, issue_tabs, error));
