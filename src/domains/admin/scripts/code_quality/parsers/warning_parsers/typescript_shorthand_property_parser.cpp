/*
 * Handles misuse of shorthand properties in object literals by giving gated_issue the TS1005 label
 * and a fixed set of suggestions.
 */
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::admin::code_quality {

// These patterns are plain sentences without groups, so a match says that the text is of this kind
// but yields no name to quote in the advice.
TypeScriptShorthandPropertyParser::TypeScriptShorthandPropertyParser()
    : TypeScriptParser({
          R"(Shorthand property assignments are only valid in destructuring patterns)",
          R"(Cannot use shorthand property assignment in this context)",
          R"(Unexpected token in object literal)",
          R"(Property shorthand syntax is not allowed here)",
      }) {}

std::optional<CodeIssue> TypeScriptShorthandPropertyParser::parse(std::string_view text,
                                                                  std::optional<std::string_view> context) const {
  // The same texts for every issue of the kind: held once, shared by all.
  static const SharedList kSuggestions{
      "Use explicit property assignment: property: property",
      "Check if you're in the correct context for shorthand syntax",
      "Verify the syntax is valid for the current TypeScript version",
      "Consider using traditional property assignment syntax",
  };
  // No step follows gated_issue here: its result is returned as it is, empty when the text is not
  // taken.
  return gated_issue(
      {"typescript_shorthand_property", "typescript_shorthand_property", "TS1005", CodeIssueSeverity::Warning}, text,
      context, kSuggestions);
}

}  // namespace halvo::admin::code_quality
