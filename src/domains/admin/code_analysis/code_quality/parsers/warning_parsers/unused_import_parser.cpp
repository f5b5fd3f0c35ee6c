/*
 * Turns a warning about one or several unused imports into a CodeIssue. The captured text is
 * either one bare path or a list in backticks, and parse() brings both to one comma-separated
 * string for the message and the suggestion. The issue is filled field by field here, and takes
 * the whole block along as `full_text` when a context is given.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::code_quality {

// The last pattern takes the rest of the line, backticks included, because a list of imports does
// not fit in a single backticked group.
UnusedImportParser::UnusedImportParser()
    : RustWarningParser({
          R"(warning\[unused_imports\]:\s*unused import: `([^`]+)`)",
          R"(warning\[unused_imports\]:\s*unused import `([^`]+)`)",
          R"(warning:\s*unused import: `([^`]+)`)",
          R"(warning:\s*unused import `([^`]+)`)",
          R"(warning\[unused_imports\]:\s*unused `use ([^`]+)`)",
          R"(warning:\s*unused `use ([^`]+)`)",
          R"(WARNING\s+unused import: `([^`]+)`)",
          R"(WARNING\s+unused import `([^`]+)`)",
          R"(WARNING\s+unused `use ([^`]+)`)",
          R"((?i)warning(?:\[unused_imports\])?:\s*unused imports?:\s*(.+))",
      }) {}

std::optional<CodeIssue> UnusedImportParser::parse(std::string_view line,
                                                   std::optional<std::string_view> context) const {
  auto warning = match_named(line, context);
  if (!warning) return std::nullopt;
  const auto& [captured, text, loc] = *warning;
  // "`A` and `B`" gives the names A and B, hence "A, B" and the plural wording. A bare `std::fmt`
  // has no backticks, gives no names and is used as captured, in the singular.
  const auto names = backticked_names(captured);
  const std::string imports = names.empty() ? captured : join(names, ", ");
  const bool plural = names.size() >= 2;
  const auto source = find_source_line(text, loc.line, {"use"});

  CodeIssue issue;
  issue.id = new_issue_id();
  issue.issue_type = issue.category = "unused_import";
  issue.code = "unused_imports";
  issue.rule = "unused_imports";
  issue.message = std::string(plural ? "Unused imports: " : "Unused import: ") + imports;
  fill_found_location(issue, loc);
  issue.severity = CodeIssueSeverity::Warning;
  issue.actual_code = source ? *source : std::string(line);
  issue.suggestions = {std::string(plural ? "Remove the unused imports: " : "Remove the unused import: ") + imports};
  if (context) issue.full_text = share_block_text(*context);
  return issue;
}

}  // namespace halvo::code_quality
