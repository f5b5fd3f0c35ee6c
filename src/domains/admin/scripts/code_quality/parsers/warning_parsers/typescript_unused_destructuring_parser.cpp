/*
 * Reports destructured values that are never used. A text gets in by the TS6198 code or by one of
 * three wordings, some about a single element and one about the whole statement. A single element
 * found in the message is quoted in the suggestions; advice to drop the whole statement depends on
 * the context instead. Either way the issue is a Warning labelled TS6198.
 */
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::admin::code_quality {

// Both patterns capture the unused name in group 1. The second wants the word Variable before the
// quoted name, so a message without it yields no element.
TypeScriptUnusedDestructuringParser::TypeScriptUnusedDestructuringParser()
    : TypeScriptParser({
          R"(Destructured element '([^']+)' is unused)",
          R"(Variable '([^']+)' is assigned a value but never used)",
      }) {}

std::optional<CodeIssue> TypeScriptUnusedDestructuringParser::parse(std::string_view text,
                                                                    std::optional<std::string_view> context) const {
  // "All destructured elements are unused" passes here but has no pattern, as it names no element;
  // such an issue goes without the two lines that quote one.
  if (!contains_any(text, {"TS6198", "All destructured elements are unused", "Destructured element",
                           "is assigned a value but never used"})) {
    return std::nullopt;
  }
  const std::string_view message = typescript_message(text, "TypeScript unused destructuring error");
  const auto element = group_of(first_match(message), 1);

  CodeIssue issue = new_issue({"typescript_unused_destructuring", "typescript_unused_destructuring_errors", "TS6198",
                               CodeIssueSeverity::Warning},
                              text, context);
  issue.message = share_text(message);
  // The same texts for every issue of the kind: held once, shared by all.
  static const SharedList kSuggestions{
      "Remove unused destructured elements",
      "Use an underscore prefix for intentionally unused variables (e.g., _unused)",
      "Consider if you need the destructuring at all",
      "Check if you can destructure only the elements you need",
      "Use object destructuring with rest operator if you need some elements",
  };
  issue.suggestions = kSuggestions;
  // "Destructured element 'id' is unused" leads to "Remove unused destructured element 'id'" and
  // to renaming 'id' to '_id', the underscore being put straight before the captured name.
  if (element) {
    append(issue.suggestions, {"Remove unused destructured element '" + *element + "'",
                               "Consider renaming '" + *element + "' to '_" + *element + "' if intentionally unused"});
  }
  append(issue.suggestions, help_lines(context));
  // Removing the entire statement is suggested only when the context has both the code and the
  // sentence saying that all elements are unused, since otherwise some of them may still be
  // needed.
  if (context_has_all(context, {"TS6198", "All destructured elements are unused"})) {
    append(issue.suggestions, {"Remove the entire destructuring statement if all elements are unused",
                               "Use object destructuring only for the properties you need",
                               "Consider using a different approach if you don't need the destructured values"});
  }
  finish_named_issue(issue, text, context, "unused_destructuring", {{"element_name", element}});
  return issue;
}

}  // namespace halvo::admin::code_quality
