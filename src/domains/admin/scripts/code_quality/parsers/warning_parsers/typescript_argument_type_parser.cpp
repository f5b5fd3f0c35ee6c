#include "domains/admin/scripts/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::admin::code_quality {

TypeScriptArgumentTypeParser::TypeScriptArgumentTypeParser()
    : TypeScriptParser({
          R"re(Argument of type '([^']+)' is not assignable to parameter of type '([^']+)')re",
          R"re(Argument of type "([^"]+)" is not assignable to parameter of type "([^"]+))re",
      }) {}

std::optional<CodeIssue> TypeScriptArgumentTypeParser::parse(std::string_view text,
                                                             std::optional<std::string_view> context) const {
  const bool taken = contains(text, ": error TS2345") ||
                     (contains(text, "Argument of type") && contains(text, "is not assignable to parameter of type")) ||
                     contains(text, "No overload matches this call") ||
                     (contains(text, "Expected") && contains(text, "arguments, but got"));
  if (!taken) return std::nullopt;
  const std::string_view message = typescript_message(text, "TypeScript argument type error");
  const auto m = first_match(message);
  const auto argument = group_of(m, 1);
  const auto parameter = group_of(m, 2);

  CodeIssue issue = new_issue(
      {"typescript_argument_type", "typescript_argument_type", "TS2345", CodeIssueSeverity::Error}, text, context);
  issue.message = share_text(message);
  // The same texts for every issue of the kind: held once, shared by all.
  static const SharedList kSuggestions{
      "Check the function signature and parameter types",
      "Ensure the argument type matches the expected parameter type",
      "Consider using type assertions or type guards if appropriate",
      "Review the function overloads if multiple signatures exist",
  };
  issue.suggestions = kSuggestions;
  if (argument) issue.suggestions.push_back("Verify that '" + *argument + "' is compatible with the expected type");
  if (parameter) issue.suggestions.push_back("Check if you need to convert the argument to '" + *parameter + "'");
  append(issue.suggestions, help_lines(context));
  finish_named_issue(issue, text, context, "argument_type_mismatch",
                     {{"argument_type", argument}, {"parameter_type", parameter}});
  return issue;
}

}  // namespace halvo::admin::code_quality
