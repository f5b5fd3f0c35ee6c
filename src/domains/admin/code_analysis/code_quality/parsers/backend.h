#pragma once
// Tool output cutting: which of a run's two captured streams goes to the warning
// dispatcher, and the extra issues made from warning lines of the other one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/code_analysis/code_quality/code_issue.h"
#include "domains/admin/code_analysis/code_quality/parsers/file_extractor.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/registry.h"

namespace halvo::code_quality {

struct BackendParseResult {
  std::optional<double> build_duration;
  std::vector<IssueTab> tabs;  // in presentation order
  std::uint32_t total_warnings = 0;
  std::uint32_t total_errors = 0;  // issues of blocks headed by a compiler error
  std::uint32_t auto_fixable = 0;
};

// Cargo's diagnostics come on standard error; warning lines of standard output are added.
BackendParseResult parse_backend_output(const WarningParserRegistry& registry, const FileExtractor& extractor,
                                        std::string_view stderr_text, std::string_view stdout_text);

// The lines of a text: cut at "\n", a "\r" before it dropped, no empty last line.
std::vector<std::string> output_lines(std::string_view text);

// Every line of `scanned` that contains "warning" becomes one issue of the `others` tab
// (made at the end when there is none); all of them share one copy of `scanned`.
void add_stream_issues(std::vector<IssueTab>& tabs, const FileExtractor& extractor, std::string_view scanned,
                       std::string_view stream_name);

}  // namespace halvo::code_quality
