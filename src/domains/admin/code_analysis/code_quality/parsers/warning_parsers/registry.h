#pragma once
// The ordered list of warning parsers and the dispatcher that cuts tool output into
// warning blocks, offers every line to the parsers and groups the issues into tabs.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/code_analysis/code_quality/code_issue.h"
#include "domains/admin/code_analysis/code_quality/parsers/file_extractor.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parser.h"

namespace halvo::code_quality {

class WarningParserRegistry {
 public:
  explicit WarningParserRegistry(std::vector<std::unique_ptr<WarningParser>> parsers);
  const std::vector<std::unique_ptr<WarningParser>>& parsers() const { return parsers_; }
  const FileExtractor& file_extractor() const { return file_extractor_; }

 private:
  std::vector<std::unique_ptr<WarningParser>> parsers_;
  FileExtractor file_extractor_;
};

// The Rust compiler and clippy parsers in registry order, the cargo summary parser last.
std::vector<std::unique_ptr<WarningParser>> rust_warning_parsers();

// The type-checker error parsers in registry order, the universal parser last.
std::vector<std::unique_ptr<WarningParser>> typescript_warning_parsers();

// Every warning parser in registry order: the Rust ones, then the type-checker ones.
WarningParserRegistry register_warning_parsers();

struct WarningDispatchResult {
  std::optional<double> build_duration;  // seconds, from the last build-finished line
  std::vector<IssueTab> tabs;            // one per kind that yielded issues; not sorted
  std::uint32_t issue_count = 0;
  std::uint32_t error_count = 0;  // of issue_count: those from blocks headed by a compiler error
  std::uint32_t fixable_count = 0;  // from the last summary line that names suggestions to apply
};

// `lines` are the tool's output lines in order, without line terminators.
WarningDispatchResult dispatch_tool_warnings(const WarningParserRegistry& registry,
                                             const std::vector<std::string>& lines);
// The same for a tool's whole output, cut into lines as `output_lines` does.
WarningDispatchResult dispatch_tool_output(const WarningParserRegistry& registry, std::string_view output);

// Tab heading and icon of a kind id; unknown kinds get a title made from the id and "❓".
std::string tab_title(std::string_view kind);
std::string tab_icon(std::string_view kind);

}  // namespace halvo::code_quality

// Written with the dispatcher's own keys, for looking at a dispatch from outside.
HALVO_JSON_EXTERN_RECORD_OF(halvo::code_quality, WarningDispatchResult,
                            HALVO_FIELDS(build_duration, tabs, issue_count, fixable_count));
