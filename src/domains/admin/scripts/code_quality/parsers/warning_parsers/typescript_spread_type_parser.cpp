/*
 * Reports attempts to spread something that is not an object. parse accepts the TS2698 code or one
 * of several wordings, reads the type from the message if a pattern fits, and builds a Warning
 * issue. Suggestions run from general to specific: the fixed list, lines quoting the type, help
 * lines, then an explanation if the context holds the standard TS2698 sentence.
 */
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::admin::code_quality {

// The type is group 1 in each pattern, whatever its place in the sentence, which is why parse
// reads that group without looking at the index.
TypeScriptSpreadTypeParser::TypeScriptSpreadTypeParser()
    : TypeScriptParser({
          R"(Cannot spread type '([^']+)' because it is not an object type)",
          R"(Type '([^']+)' is not spreadable)",
          R"(Spread operator cannot be used on type '([^']+)')",
          R"('([^']+)' is not an object type and cannot be spread)",
      }) {}

std::optional<CodeIssue> TypeScriptSpreadTypeParser::parse(std::string_view text,
                                                           std::optional<std::string_view> context) const {
  // "Spread types may only be created from object types" names no type and fits none of the
  // patterns. Such a text is still accepted, and type stays empty.
  if (!contains_any(text, {"TS2698", "Spread types may only be created from object types", "Cannot spread type",
                           "is not spreadable", "Spread operator cannot be used"})) {
    return std::nullopt;
  }
  const std::string_view message = typescript_message(text, "TypeScript spread type error");
  const auto type = group_of(first_match(message), 1);

  CodeIssue issue = new_issue(
      {"typescript_spread_type", "typescript_spread_type_errors", "TS2698", CodeIssueSeverity::Warning}, text, context);
  issue.message = share_text(message);
  // The same texts for every issue of the kind: held once, shared by all.
  static const SharedList kSuggestions{
      "Ensure the value being spread is an object type (not primitive)",
      "Check if you need to wrap the value in an object before spreading",
      "Verify that the type is an interface, type alias, or object literal",
      "Consider using type assertion if you're certain about the object structure",
      "Check if you need to destructure the value instead of spreading it",
      "Ensure the spread operator is used on arrays or objects, not primitives",
  };
  issue.suggestions = kSuggestions;
  if (type) {
    // t refers to the string held by type, which outlives this block. For "Type 'number' is not
    // spreadable" the second entry reads "Consider wrapping 'number' in an object: { ...number }".
    const std::string& t = *type;
    append(issue.suggestions, {"Check if '" + t + "' is actually an object type",
                               "Consider wrapping '" + t + "' in an object: { ..." + t + " }",
                               "Verify that '" + t + "' is not a primitive type (string, number, boolean)",
                               "Check if '" + t + "' should be an array or object instead"});
  }
  append(issue.suggestions, help_lines(context));
  // This block does not depend on type, so it also serves the general sentence that gives no type
  // name. Both strings must occur in the context.
  if (context_has_all(context, {"TS2698", "Spread types may only be created from object types"})) {
    append(issue.suggestions,
           {"The spread operator (...) only works on object types, not primitives",
            "Use the spread operator on objects: { ...object }", "Use the spread operator on arrays: [...array]",
            "Check if you're trying to spread a string, number, or boolean",
            "Consider using Object.assign() for object merging instead of spread"});
  }
  finish_named_issue(issue, text, context, "spread_type", {{"type_name", type}});
  return issue;
}

}  // namespace halvo::admin::code_quality
