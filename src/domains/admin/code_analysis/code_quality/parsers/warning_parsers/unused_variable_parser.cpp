/*
 * Turns warnings about unused variables, constants and parameters into a CodeIssue. The patterns
 * cover the wordings for all three, and a matched line gives the name, the text and the location.
 * Whether the line speaks of a parameter decides only the wording of message and suggestion; type,
 * lint and metadata key are the same for all.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::code_quality {

// The `let` and `const` forms keep the keyword out of the group, so "unused `let x`" gives `x`.
UnusedVariableParser::UnusedVariableParser()
    : RustWarningParser({
          R"(warning\[unused_variables\]:\s*unused variable: `([^`]+)`)",
          R"(warning\[unused_variables\]:\s*unused variable `([^`]+)`)",
          R"(warning:\s*unused variable: `([^`]+)`)",
          R"(warning:\s*unused variable `([^`]+)`)",
          R"(warning\[unused_variables\]:\s*unused `let ([^`]+)`)",
          R"(warning:\s*unused `let ([^`]+)`)",
          R"(warning\[unused_variables\]:\s*unused `const ([^`]+)`)",
          R"(warning:\s*unused `const ([^`]+)`)",
          R"(warning\[unused_variables\]:\s*unused parameter: `([^`]+)`)",
          R"(warning:\s*unused parameter: `([^`]+)`)",
          R"(warning\[unused_variables\]:\s*unused parameter `([^`]+)`)",
          R"(warning:\s*unused parameter `([^`]+)`)",
          R"(WARNING\s+unused variable: `([^`]+)`)",
          R"(WARNING\s+unused variable `([^`]+)`)",
          R"(WARNING\s+unused `let ([^`]+)`)",
          R"(WARNING\s+unused `const ([^`]+)`)",
          R"(WARNING\s+unused parameter: `([^`]+)`)",
          R"(WARNING\s+unused parameter `([^`]+)`)",
      }) {}

std::optional<CodeIssue> UnusedVariableParser::parse(std::string_view line,
                                                     std::optional<std::string_view> context) const {
  auto warning = match_named(line, context);
  if (!warning) return std::nullopt;
  const auto& [name, text, loc] = *warning;
  // The function keywords are in the list because a parameter is declared on a function's line,
  // where there need be no `let` or `const`.
  const auto source = find_source_line(text, loc.line, {"let", "const", "fn", "async fn"});
  const bool parameter = contains(line, "parameter");

  CodeIssue issue = full_location_issue("unused_variable", "unused_variables", loc);
  // The parentheses matter: without them the name would be joined to the second text only, and a
  // parameter's message would lack it.
  issue.message = (parameter ? "Unused parameter: " : "Unused variable: ") + name;
  // For a variable `count` this reads "Remove the unused variable: count or prefix with underscore
  // (_count)".
  issue.suggestions = {(parameter ? "Remove the unused parameter: " : "Remove the unused variable: ") + name +
                       " or prefix with underscore (_" + name + ")"};
  issue.actual_code = source ? *source : number_or_unknown(loc);
  issue.metadata = json::Value{{"variable_name", name}};
  return issue;
}

}  // namespace halvo::code_quality
