/*
 * Builds the failed reports and the merged full result, and instantiates the JSON code of the
 * report types. The failed reports set only command and error, leaving the rest to the member
 * defaults.
 */
#include "domains/admin/code_analysis/code_quality/models/reports.h"

#include <utility>

namespace halvo::code_quality {

BackendAnalysisReport failed_backend_report(std::string command, std::string error) {
  BackendAnalysisReport r;
  r.command = std::move(command);
  r.error = std::move(error);
  return r;
}

FrontendAnalysisReport failed_frontend_report(std::string command, std::string error) {
  FrontendAnalysisReport r;
  r.command = std::move(command);
  r.error = std::move(error);
  return r;
}

AnalysisCommandResult merge_full_analysis(BackendAnalysisReport backend, FrontendAnalysisReport frontend) {
  AnalysisCommandResult r;
  r.success = backend.success && frontend.success;
  // The durations add up because the runs are sequential: 1200 ms and 800 ms give 2000 ms.
  r.duration_ms = backend.duration_ms + frontend.duration_ms;
  r.total_issues = backend.total_warnings + frontend.total_issues;
  // Only the back-end report carries a fixable count.
  r.auto_fixable = backend.auto_fixable;
  r.issue_tabs = std::move(backend.warning_tabs);
  // Tabs are appended without matching ids, so an id present in both reports stays as two tabs.
  for (auto& t : frontend.issue_tabs) r.issue_tabs.push_back(std::move(t));
  return r;
}

}  // namespace halvo::code_quality

HALVO_JSON_RECORD_INSTANCE(halvo::code_quality::ToolAvailability);
HALVO_JSON_RECORD_INSTANCE(halvo::code_quality::BackendAnalysisReport);
HALVO_JSON_RECORD_INSTANCE(halvo::code_quality::FrontendAnalysisReport);
HALVO_JSON_RECORD_INSTANCE(halvo::code_quality::AnalysisCommandResult);
