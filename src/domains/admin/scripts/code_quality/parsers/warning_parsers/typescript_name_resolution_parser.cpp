/*
 * Builds an Error issue for identifiers the type checker cannot find. The gate reads the whole
 * text, while the missing name and a possible replacement come from the extracted message. Both
 * are optional: without them the issue still carries the fixed suggestions and the help lines.
 */
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::admin::code_quality {

// The "Did you mean" form must stay ahead of the plain "Cannot find name" form, which matches the
// same message but would lose the proposed name. In every pattern group 1 is the missing name.
TypeScriptNameResolutionParser::TypeScriptNameResolutionParser()
    : TypeScriptParser({
          R"(Cannot find name '([^']+)'\. Did you mean '([^']+)'\?)",
          R"(Cannot find name '([^']+)')",
          R"('([^']+)' is not defined)",
          R"(Cannot resolve name '([^']+)')",
      }) {}

std::optional<CodeIssue> TypeScriptNameResolutionParser::parse(std::string_view text,
                                                               std::optional<std::string_view> context) const {
  if (!contains_any(text, {"TS2304", "Cannot find name", "is not defined"})) return std::nullopt;
  const std::string_view message = typescript_message(text, "TypeScript name resolution error");
  const auto m = first_match(message);
  // "Cannot find name 'usr'. Did you mean 'user'?" gives missing usr and suggested user; "'usr' is
  // not defined" gives usr alone.
  const auto missing = group_of(m, 1);
  const auto suggested = group_of(m, 2);  // only the first pattern has it

  CodeIssue issue =
      new_issue({"typescript_name_resolution", "typescript_name_resolution_errors", "TS2304", CodeIssueSeverity::Error},
                text, context);
  issue.message = share_text(message);
  // The same texts for every issue of the kind: held once, shared by all.
  static const SharedList kSuggestions{
      "Check if the name is correctly spelled",
      "Verify that the name is imported from the correct module",
      "Ensure the module containing the name is properly exported",
      "Check for typos in variable, function, or type names",
      "Verify that the name exists in the current scope",
  };
  // Assignment replaces the whole list, so it has to come before the appends below.
  issue.suggestions = kSuggestions;
  if (missing) {
    append(issue.suggestions, {"Import '" + *missing + "' from the correct module",
                               "Check if '" + *missing + "' is properly exported from its source",
                               "Verify the spelling of '" + *missing + "'"});
  }
  append(issue.suggestions, help_lines(context));
  // The proposal is added after the help lines, so it ends the list.
  if (suggested) issue.suggestions.push_back("Did you mean '" + *suggested + "'?");
  finish_named_issue(issue, text, context, "name_resolution", {{"missing_name", missing}, {"suggestion", suggested}});
  return issue;
}

}  // namespace halvo::admin::code_quality
