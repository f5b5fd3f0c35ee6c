/*
 * Turns the TypeScript checker's implicit-any lines into warning issues. A line is accepted by
 * fixed substrings alone; no regex runs here, and the block context is only passed on to
 * new_issue. An accepted line becomes the issue's message unchanged, four fixed suggestions
 * follow, and the line's first word may add two more.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/typescript_parsers.h"
#include "support/text/text.h"

namespace halvo::code_quality {

TypeScriptImplicitAnyParser::TypeScriptImplicitAnyParser() = default;

std::optional<CodeIssue> TypeScriptImplicitAnyParser::parse(std::string_view text,
                                                            std::optional<std::string_view> context) const {
  // A code or the index-expression phrase is enough alone; the general phrase also needs one of
  // the five subject words.
  const bool taken =
      contains_any(text, {"TS7031", "TS7053", "TS7006", "Element implicitly has an 'any' type because expression"}) ||
      (contains(text, "implicitly has an 'any' type") &&
       contains_any(text, {"Parameter", "Variable", "Property", "Function", "Binding element"}));
  if (!taken) return std::nullopt;
  // TS7031 wins over TS7053 if both occur; a line accepted by wording alone, with no code, gets
  // TS7006.
  const std::string_view fallback = contains(text, "TS7031")   ? "TS7031"
                                    : contains(text, "TS7053") ? "TS7053"
                                                               : "TS7006";
  CodeIssue issue = new_issue(
      {"typescript_implicit_any", "typescript_implicit_any", fallback, CodeIssueSeverity::Warning}, text, context);
  issue.message = share_text(text);
  // The same texts for every issue of the kind: held once, shared by all.
  static const SharedList kSuggestions{
      "Add explicit type annotations to avoid implicit any",
      "Use proper TypeScript types instead of any",
      "Consider using union types or generics where appropriate",
      "Enable strict mode in tsconfig.json to catch these errors",
  };
  issue.suggestions = kSuggestions;
  // Only the line's first word counts; a type-checker line begins with its path.
  const auto words = text::split_whitespace(text);
  // A line opening with "Variable" ends up with six suggestions, while "Parameter" or a leading
  // file path keeps the four. The empty check guards front().
  const std::string first = words.empty() ? std::string() : words.front();
  if (first == "Variable") {
    append(issue.suggestions,
           {"Declare variables with explicit types", "Use type inference with const assertions when possible"});
  } else if (first == "Property") {
    append(issue.suggestions,
           {"Define proper interfaces for object properties", "Use type annotations in object literals"});
  } else if (first == "Function") {
    append(issue.suggestions,
           {"Add return type annotations to functions", "Use function overloads for complex function types"});
  }
  return issue;
}

}  // namespace halvo::code_quality
