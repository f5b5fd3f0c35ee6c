/*
 * Turns the warning that a function is never used into a CodeIssue. After the match, the source
 * line is looked up with the location's line number and the keyword `fn`, and the location stands
 * in when none is found.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::code_quality {

// Three wordings, each behind three prefixes: with the lint name, with a plain colon, and in
// capitals without a colon.
UnusedFunctionParser::UnusedFunctionParser()
    : RustWarningParser({
          R"(warning\[dead_code\]:\s*function `([^`]+)` is never used)",
          R"(warning\[dead_code\]:\s*function is never used: `([^`]+)`)",
          R"(warning:\s*function `([^`]+)` is never used)",
          R"(warning:\s*function is never used: `([^`]+)`)",
          R"(warning\[dead_code\]:\s*unused function: `([^`]+)`)",
          R"(warning:\s*unused function: `([^`]+)`)",
          R"(WARNING\s+function `([^`]+)` is never used)",
          R"(WARNING\s+function is never used: `([^`]+)`)",
          R"(WARNING\s+unused function: `([^`]+)`)",
      }) {}

std::optional<CodeIssue> UnusedFunctionParser::parse(std::string_view line,
                                                     std::optional<std::string_view> context) const {
  auto warning = match_named(line, context);
  if (!warning) return std::nullopt;
  const auto& [name, text, loc] = *warning;
  const auto source = find_source_line(text, loc.line, {"fn"});

  CodeIssue issue = full_location_issue("unused_function", "dead_code", loc);
  issue.message = "Unused function: " + name;
  // The single suggestion is made from the name alone; hints in the compiler's text are not
  // collected here.
  issue.suggestions = {"Remove the unused function: " + name + " or mark as #[allow(dead_code)]"};
  issue.actual_code = source ? *source : number_or_unknown(loc);
  issue.metadata = json::Value{{"function_name", name}};
  return issue;
}

}  // namespace halvo::code_quality
