/*
 * Turns warnings about unreachable patterns, and about unreachable code, into a CodeIssue. The
 * line only decides whether the warning is of this kind; what the issue shows comes from the
 * location and from the source line quoted under that line number. Notes in the text are turned
 * into suggestions by fixed rules.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::code_quality {

UnreachablePatternParser::UnreachablePatternParser()
    : RustWarningParser({
          R"(warning:\s*unreachable pattern)",
          R"(warning\[unreachable_patterns\]:\s*unreachable pattern)",
          R"(warning:\s*pattern is unreachable)",
          R"(warning:\s*unreachable code)",
      }) {}

std::optional<CodeIssue> UnreachablePatternParser::parse(std::string_view line,
                                                         std::optional<std::string_view> context) const {
  // The patterns have no capture group, so the match serves as a plain yes or no and `metadata`
  // stays an empty object.
  if (!match_rule_b(patterns_, line)) return std::nullopt;
  const auto text = text_of(line, context);
  const auto loc = file_extractor_.extract_location(text);
  // The quoted source line of the unreachable arm.
  const auto code_line = find_numbered_line(text, loc.line);
  static const std::vector<HintRule> rules = {
      fixed_hint("note:", "unreachable_patterns", "Consider removing the unreachable pattern"),
      fixed_hint("matches all the relevant values", "", "Previous pattern already covers all cases"),
      fixed_hint("no value can reach this", "", "This pattern will never be matched"),
  };
  auto suggestions = collect_hint_suggestions(text, rules);

  CodeIssue issue = full_location_issue("unreachable_pattern", "unreachable_patterns", loc);
  // One message and one issue type serve all four wordings, "unreachable code" included.
  issue.message = "Unreachable pattern detected";
  issue.suggestions = std::move(suggestions);
  issue.actual_code = code_line ? *code_line : number_or_unknown(loc);
  issue.metadata = json::Value::object();
  return issue;
}

}  // namespace halvo::code_quality
