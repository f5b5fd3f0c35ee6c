/*
 * Builds an Error issue for access to a property that the type lacks. A two-way gate on the text
 * comes first, then the property and type names are read from the extracted message. Each name
 * adds its own pair of suggestions, so a message that yields neither leaves the fixed list and the
 * help lines.
 */
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::admin::code_quality {

// The second pattern contains )" and so needs the re delimiter. The last one is for a type printed
// without quotes: it takes everything up to the next single quote or the end, so "Property 'foo'
// does not exist on type Bar" gives Bar. It cannot match a quoted type, because a quote right
// after "type " stops it.
TypeScriptPropertyAccessParser::TypeScriptPropertyAccessParser()
    : TypeScriptParser({
          R"re(Property '([^']+)' does not exist on type '([^']+)')re",
          R"re(Property "([^"]+)" does not exist on type "([^"]+))re",
          R"re(Property '([^']+)' is missing in type '([^']+)')re",
          R"re(Property '([^']+)' does not exist on type ([^']+))re",
      }) {}

std::optional<CodeIssue> TypeScriptPropertyAccessParser::parse(std::string_view text,
                                                               std::optional<std::string_view> context) const {
  // The code counts only in the form ": error TS2339". Otherwise the word "Property" must appear
  // along with one of the phrases, which keeps out texts that merely say "is missing in type"
  // about something else.
  const bool taken = contains(text, ": error TS2339") ||
                     (contains(text, "Property") && contains_any(text, {"does not exist on type", "is missing in type",
                                                                        "is private and only accessible"}));
  if (!taken) return std::nullopt;
  const std::string_view message = typescript_message(text, "TypeScript property access error");
  const auto m = first_match(message);
  const auto property = group_of(m, 1);
  // In "Property 'id' is missing in type 'A' but required in type 'B'" the captured type is A, so
  // the suggestions below speak of A and not of B.
  const auto type = group_of(m, 2);

  CodeIssue issue = new_issue(
      {"typescript_property_access", "typescript_property_access", "TS2339", CodeIssueSeverity::Error}, text, context);
  issue.message = share_text(message);
  // The same texts for every issue of the kind: held once, shared by all.
  static const SharedList kSuggestions{
      "Check if the property name is spelled correctly",
      "Verify that the property exists on the object type",
      "Consider using optional chaining (?.) if the property might be undefined",
      "Check the interface/type definition for the object",
  };
  issue.suggestions = kSuggestions;
  if (property) {
    append(issue.suggestions, {"Verify that '" + *property + "' is a valid property",
                               "Check for typos in the property name '" + *property + "'"});
  }
  if (type) {
    append(issue.suggestions, {"Review the type definition for '" + *type + "'",
                               "Check if you need to extend the '" + *type + "' interface"});
  }
  append(issue.suggestions, help_lines(context));
  finish_named_issue(issue, text, context, "property_access", {{"property_name", property}, {"type_name", type}});
  return issue;
}

}  // namespace halvo::admin::code_quality
