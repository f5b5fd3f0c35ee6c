/*
 * Recognises unused imports and other names reported as never read, by substring tests on the
 * line, and builds the issue from the shared frame with fixed suggestions and the block's help
 * lines.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::code_quality {

TypeScriptUnusedImportsParser::TypeScriptUnusedImportsParser() = default;

std::optional<CodeIssue> TypeScriptUnusedImportsParser::parse(std::string_view text,
                                                              std::optional<std::string_view> context) const {
  // The last wording needs a quoted name but no particular code: "error TS6133: 'React' is
  // declared but its value is never read" is taken, and its issue carries TS6133, not the kind's
  // TS6192.
  const bool taken = contains(text, ": error TS6192") ||
                     contains(text, "All imports in import declaration are unused") ||
                     (contains(text, "'") && contains(text, "is declared but its value is never read"));
  if (!taken) return std::nullopt;
  static constexpr TypeScriptKind kind{"typescript_unused_imports", "typescript_unused_imports", "TS6192",
                                       CodeIssueSeverity::Error};
  CodeIssue issue = new_issue(kind, text, context);
  issue.message = share_text(text_of(text, context));
  // The same texts for every issue of the kind: held once, shared by all.
  static const SharedList kSuggestions{
      "Remove unused imports to clean up the code",
      "Check if the import is actually needed",
      "Consider using barrel exports if importing multiple items",
  };
  issue.suggestions = kSuggestions;
  append(issue.suggestions, help_lines(context));
  return issue;
}

}  // namespace halvo::code_quality
