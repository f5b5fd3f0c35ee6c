/*
 * Reports use of a value whose type is still 'unknown'. The TS18046 code or the wording in the
 * text is enough to produce a Warning issue, while the variable name comes from the extracted
 * message and may be absent. That name feeds the tailored suggestions and the variable_name entry
 * given to finish_named_issue.
 */
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::admin::code_quality {

// One pattern is enough for this kind, and its only group is the variable. The second quoted word
// is fixed, so messages about other types do not match.
TypeScriptUnknownTypeParser::TypeScriptUnknownTypeParser() : TypeScriptParser({R"('([^']+)' is of type 'unknown')"}) {}

std::optional<CodeIssue> TypeScriptUnknownTypeParser::parse(std::string_view text,
                                                            std::optional<std::string_view> context) const {
  if (!contains_any(text, {"TS18046", "is of type 'unknown'"})) return std::nullopt;
  const std::string_view message = typescript_message(text, "TypeScript unknown type error");
  // An unmatched message leaves name empty, which skips the block of tailored advice but does not
  // stop the issue.
  const auto name = group_of(first_match(message), 1);

  CodeIssue issue =
      new_issue({"typescript_unknown_type", "typescript_unknown_type_errors", "TS18046", CodeIssueSeverity::Warning},
                text, context);
  issue.message = share_text(message);
  // The same texts for every issue of the kind: held once, shared by all.
  static const SharedList kSuggestions{
      "Add type assertion to narrow the unknown type",
      "Use type guards to check the type before using the variable",
      "Consider using 'any' type if you're certain about the structure",
      "Add proper type annotations to the variable declaration",
      "Use type predicates to narrow down the unknown type",
      "Consider using union types if you know the possible types",
  };
  issue.suggestions = kSuggestions;
  // From "'err' is of type 'unknown'" the entries become "let err: SpecificType", "err as
  // SpecificType" and "typeof err", each with the name put in as it was captured.
  if (name) {
    append(issue.suggestions, {"Add type annotation for '" + *name + "': let " + *name + ": SpecificType",
                               "Use type assertion for '" + *name + "': " + *name + " as SpecificType",
                               "Add runtime type check for '" + *name + "' before using it",
                               "Consider using 'typeof " + *name + "' to check the type at runtime"});
  }
  append(issue.suggestions, help_lines(context));
  // The gate above is met by either string in the text; here both are required, and in the
  // context. The general explanation is therefore added less readily than the issue itself.
  if (context_has_all(context, {"TS18046", "is of type 'unknown'"})) {
    append(issue.suggestions, {"Unknown types require explicit type checking before use",
                               "Use 'instanceof' or 'typeof' checks to narrow the type",
                               "Consider using the 'in' operator to check for property existence",
                               "Use type assertion with 'as' when you're confident about the type"});
  }
  finish_named_issue(issue, text, context, "unknown_type", {{"variable_name", name}});
  return issue;
}

}  // namespace halvo::admin::code_quality
