#include "domains/admin/scripts/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::admin::code_quality {

TypeScriptUnusedVariablesParser::TypeScriptUnusedVariablesParser()
    : TypeScriptParser({
          R"('([^']+)' is declared but its value is never read)",
          R"('([^']+)' is declared but never used)",
      }) {}

std::optional<CodeIssue> TypeScriptUnusedVariablesParser::parse(std::string_view text,
                                                                std::optional<std::string_view> context) const {
  if (!first_match(text)) return std::nullopt;
  static constexpr TypeScriptKind kind{"typescript_unused_variables", "typescript_unused_variables", "TS6192",
                                       CodeIssueSeverity::Warning};
  CodeIssue issue = new_issue(kind, text, context);
  issue.message = std::string(text);
  issue.suggestions = {
      "Remove unused variables/functions to clean up the code",
      "Check if the variable/function is actually needed",
      "Consider using underscore prefix for intentionally unused parameters",
      "Review if the variable/function can be removed or refactored",
  };
  return issue;
}

}  // namespace halvo::admin::code_quality
