#include "domains/admin/scripts/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::admin::code_quality {

TypeScriptComparisonErrorParser::TypeScriptComparisonErrorParser()
    : TypeScriptParser({
          R"(This comparison appears to be unintentional because the types '([^']+)' and '([^']+)' have no overlap)",
          R"(Operator '([^']+)' cannot be applied to types '([^']+)' and '([^']+)')",
          R"(Type '([^']+)' is not assignable to type '([^']+)')",
          R"(Argument of type '([^']+)' is not assignable to parameter of type '([^']+)')",
      }) {}

std::optional<CodeIssue> TypeScriptComparisonErrorParser::parse(std::string_view text,
                                                                std::optional<std::string_view> context) const {
  if (!contains_any(text, {"TS2367", "comparison appears to be unintentional", "cannot be applied to types"})) {
    return std::nullopt;
  }
  const std::string_view message = typescript_message(text, "TypeScript comparison error");
  const auto m = first_match(message);
  const bool with_operator = m && m->index == 1;  // the operator form puts the types after it
  const auto first = group_of(m, with_operator ? 2 : 1);
  const auto second = group_of(m, with_operator ? 3 : 2);
  const auto op = with_operator ? group_of(m, 1) : std::nullopt;

  CodeIssue issue =
      new_issue({"typescript_comparison_error", "typescript_comparison_errors", "TS2367", CodeIssueSeverity::Error},
                text, context);
  issue.message = share_text(message);
  // The same texts for every issue of the kind: held once, shared by all.
  static const SharedList kSuggestions{
      "Check if the types are compatible for the operation",
      "Verify that both types can be compared or operated on",
      "Consider using type guards or type assertions if appropriate",
      "Check if you need to convert one type to another before comparison",
      "Review the type definitions to understand the incompatibility",
  };
  issue.suggestions = kSuggestions;
  if (first) issue.suggestions.push_back("Review the definition of type '" + *first + "'");
  if (second) issue.suggestions.push_back("Review the definition of type '" + *second + "'");
  if (op) {
    append(issue.suggestions, {"Check if operator '" + *op + "' is valid for the given types",
                               "Consider using a different operator or method for these types"});
  }
  append(issue.suggestions, help_lines(context));
  finish_named_issue(issue, text, context, "comparison_error", {{"operator", op}, {"type1", first}, {"type2", second}});
  return issue;
}

}  // namespace halvo::admin::code_quality
