/*
 * Turns the warning about an unused macro definition into a CodeIssue. A matched line gives the
 * macro's name and location; the definition is then fetched from the text by its line number. If
 * it is not there, the warning line takes its place as the code shown.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::code_quality {

// Two of the wordings carry only a backticked name and "is never used", without the word `macro`,
// so the match alone does not prove that the name is a macro's.
UnusedMacroParser::UnusedMacroParser()
    : RustWarningParser({
          R"(warning:\s*unused macro definition:\s*`([^`]+)`)",
          R"(warning\[unused_macros\]:\s*unused macro definition:\s*`([^`]+)`)",
          R"(warning:\s*`([^`]+)` is never used)",
          R"(warning:\s*macro `([^`]+)` is never used)",
          R"(WARNING\s+unused macro definition:\s*`([^`]+)`)",
          R"(WARNING\s+`([^`]+)` is never used)",
          R"(WARNING\s+macro `([^`]+)` is never used)",
      }) {}

std::optional<CodeIssue> UnusedMacroParser::parse(std::string_view line,
                                                  std::optional<std::string_view> context) const {
  auto warning = match_named(line, context);
  if (!warning) return std::nullopt;
  const auto& [name, text, loc] = *warning;
  // The quoted definition line: the source line whose number the warning gives.
  const auto code_line = find_numbered_line(text, loc.line);
  static const std::vector<HintRule> rules = {
      fixed_hint("help:", "remove this macro", "Remove the unused macro definition")};
  auto suggestions = collect_hint_suggestions(text, rules);

  CodeIssue issue = full_location_issue("unused_macro", "unused_macros", loc);
  // The message is the same for every macro; the name is found in `metadata`.
  issue.message = "Unused macro definition";
  issue.suggestions = std::move(suggestions);
  issue.actual_code = code_line ? *code_line : std::string(line);
  issue.raw_line = trimmed(line);
  issue.metadata = json::Value{{"macro_name", name}};
  return issue;
}

}  // namespace halvo::code_quality
