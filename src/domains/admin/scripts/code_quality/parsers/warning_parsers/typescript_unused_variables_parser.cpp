/*
 * Turns TypeScript messages about names that are declared but never read or used into warning
 * issues. The constructor hands the two wordings to the base class; parse supplies only the
 * issue's identity and suggestions and leaves the rest to gated_issue.
 */
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::admin::code_quality {

// Either pattern captures what stands between the single quotes, so "'count' is declared but its
// value is never read" yields count.
TypeScriptUnusedVariablesParser::TypeScriptUnusedVariablesParser()
    : TypeScriptParser({
          R"('([^']+)' is declared but its value is never read)",
          R"('([^']+)' is declared but never used)",
      }) {}

std::optional<CodeIssue> TypeScriptUnusedVariablesParser::parse(std::string_view text,
                                                                std::optional<std::string_view> context) const {
  // The same texts for every issue of the kind: held once, shared by all.
  static const SharedList kSuggestions{
      "Remove unused variables/functions to clean up the code",
      "Check if the variable/function is actually needed",
      "Consider using underscore prefix for intentionally unused parameters",
      "Review if the variable/function can be removed or refactored",
  };
  return gated_issue(
      {"typescript_unused_variables", "typescript_unused_variables", "TS6192", CodeIssueSeverity::Warning}, text,
      context, kSuggestions);
}

}  // namespace halvo::admin::code_quality
