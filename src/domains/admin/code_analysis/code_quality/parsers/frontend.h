#pragma once
// Output cutting of the type-checker and ESLint runs.
#include <cstdint>
#include <string_view>
#include <vector>

#include "domains/admin/code_analysis/code_quality/code_issue.h"
#include "domains/admin/code_analysis/code_quality/parsers/file_extractor.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/registry.h"

namespace halvo::code_quality {

struct FrontendParseResult {
  std::vector<IssueTab> tabs;  // in presentation order
  std::uint32_t total_issues = 0;
  // The output holds what the tool says when it has done its work: a type-checker
  // diagnostic line, or ESLint's JSON report. A tool that failed without either did not run.
  bool tool_report = false;
};

// The type checker prints on standard output; standard error is examined only when the
// standard output is blank. Warning lines of standard output are added as stream issues.
FrontendParseResult parse_tsc_output(const WarningParserRegistry& registry, const FileExtractor& extractor,
                                     std::string_view stderr_text, std::string_view stdout_text);

// ESLint's JSON report on standard output becomes one issue per message (tabs
// `eslint_errors` and `eslint_warnings`); output that is no such report goes to the
// dispatcher. Warning lines of standard error are added as stream issues.
FrontendParseResult parse_eslint_output(const WarningParserRegistry& registry, const FileExtractor& extractor,
                                        std::string_view stdout_text, std::string_view stderr_text);

}  // namespace halvo::code_quality
