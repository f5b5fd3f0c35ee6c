/*
 * Turns the text of a back-end tool run into sorted issue tabs and counts. The error stream goes
 * through the registered parsers first; the standard output is then scanned line by line for
 * warnings, which join the same tabs. Sorting comes last, so it covers tabs from both sources.
 */
#include "domains/admin/code_analysis/code_quality/parsers/backend.h"

#include <algorithm>

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "support/text/text.h"

namespace halvo::code_quality {

// Each line is copied into its own string, so the result does not depend on the life of `text`.
std::vector<std::string> output_lines(std::string_view text) {
  std::vector<std::string> out;
  for (auto l : text::lines(text)) out.emplace_back(l);
  return out;
}

void add_stream_issues(std::vector<IssueTab>& tabs, const FileExtractor& extractor, std::string_view scanned,
                       std::string_view stream_name) {
  std::optional<SharedText> whole;  // made on the first warning line
  // For "stdout" this gives "stdout_issue", used as type, code and rule alike.
  const std::string kind = std::string(stream_name) + "_issue";
  for (auto line : text::lines(scanned)) {
    if (!contains(line, "warning")) continue;
    if (!whole) whole = SharedText(std::string(scanned));
    const auto loc = extractor.extract_location(line);
    CodeIssue issue;
    issue.id = new_issue_id();
    issue.issue_type = kind;
    issue.category = "others";
    issue.code = kind;
    issue.rule = kind;
    issue.message = std::string(line);
    // A line with no recognised file is filed under the stream's name.
    issue.file = loc.file ? *loc.file : std::string(stream_name);
    issue.line_number = loc.line;
    issue.line = loc.line;
    issue.column = loc.column;
    issue.severity = CodeIssueSeverity::Warning;
    issue.actual_code = std::string(line);
    issue.suggestions = {"Review the " + std::string(stream_name) + " output"};
    issue.full_text = *whole;

    auto others = std::find_if(tabs.begin(), tabs.end(), [](const IssueTab& t) { return t.id == "others"; });
    if (others == tabs.end()) {
      tabs.push_back(IssueTab{"others", tab_title("others"), tab_icon("others"), 0, {}});
      // push_back may move the tabs and invalidate `others`, so it is taken again from the new
      // end.
      others = tabs.end() - 1;
    }
    others->issues.push_back(std::move(issue));
    ++others->count;
  }
}

BackendParseResult parse_backend_output(const WarningParserRegistry& registry, const FileExtractor& extractor,
                                        std::string_view stderr_text, std::string_view stdout_text) {
  auto dispatched = dispatch_tool_output(registry, stderr_text);
  add_stream_issues(dispatched.tabs, extractor, stdout_text, "stdout");
  sort_tabs(dispatched.tabs);
  BackendParseResult r;
  r.build_duration = dispatched.build_duration;
  r.tabs = std::move(dispatched.tabs);
  r.total_errors = dispatched.error_count;
  // The issue count includes errors: 7 issues with 2 errors give 5 warnings.
  r.total_warnings = dispatched.issue_count - dispatched.error_count;
  r.auto_fixable = dispatched.fixable_count;
  return r;
}

}  // namespace halvo::code_quality
