/*
 * Supplies what sets object property errors apart, namely the patterns, the TS2322 label and the
 * fixed suggestions, and leaves the building of the issue to gated_issue.
 */
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::admin::code_quality {

// Group 1 is the property name in each of these patterns; the first also captures the type and the
// proposed spelling. The first two do not overlap, since one says "but" before the quoted name and
// the other "and".
TypeScriptObjectPropertyParser::TypeScriptObjectPropertyParser()
    : TypeScriptParser({
          R"(Object literal may only specify known properties, but '([^']+)' does not exist in type '([^']+)'\. Did you mean to write '([^']+)'\?)",
          R"(Object literal may only specify known properties, and '([^']+)' does not exist in type)",
          R"(Property '([^']+)' does not exist on type)",
          R"(Property '([^']+)' is missing in type)",
          R"(Property '([^']+)' is optional in type)",
          R"(Cannot assign to '([^']+)' because it is a read-only property)",
      }) {}

std::optional<CodeIssue> TypeScriptObjectPropertyParser::parse(std::string_view text,
                                                               std::optional<std::string_view> context) const {
  // The same texts for every issue of the kind: held once, shared by all.
  static const SharedList kSuggestions{
      "Check if the property name is spelled correctly",
      "Verify the property exists in the target type",
      "Consider using optional properties with ? if appropriate",
      "Review the interface or type definition",
  };
  // The label is TS2322 whichever wording matched, including the one about read-only properties.
  // The result goes back unchanged, so an empty one tells the caller that this parser does not
  // take the text.
  return gated_issue({"typescript_object_property", "typescript_object_property", "TS2322", CodeIssueSeverity::Warning},
                     text, context, kSuggestions);
}

}  // namespace halvo::admin::code_quality
