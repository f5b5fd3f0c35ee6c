#pragma once
// The code-quality commands: tool status, back-end, front-end and full analysis,
// and reading and saving the parser settings. They never reject a call of their own: a
// tool that cannot run and an unknown command come back as a failed report.
#include <memory>

#include "domains/admin/code_analysis/code_quality/services/code_quality_service.h"

namespace halvo::code_quality {

// The bodies, for callers that hold a service.
BackendAnalysisReport backend_analysis(const CodeQualityService& service, const std::string& command);
FrontendAnalysisReport frontend_analysis(const CodeQualityService& service, const std::string& command);
AnalysisCommandResult full_analysis(const CodeQualityService& service);

}  // namespace halvo::code_quality
