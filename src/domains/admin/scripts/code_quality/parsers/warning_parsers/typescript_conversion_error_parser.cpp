#include "domains/admin/scripts/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::admin::code_quality {

TypeScriptConversionErrorParser::TypeScriptConversionErrorParser()
    : TypeScriptParser({
          R"(Conversion of type '([^']+)' to type '([^']+)' may be a mistake because neither type sufficiently overlaps with the other)",
          R"(Cannot convert '([^']+)' to '([^']+)' because only '([^']+)' is a callable type)",
          R"(Type '([^']+)' is not assignable to type '([^']+)')",
          R"(Argument of type '([^']+)' is not assignable to parameter of type '([^']+)')",
      }) {}

std::optional<CodeIssue> TypeScriptConversionErrorParser::parse(std::string_view text,
                                                                std::optional<std::string_view> context) const {
  if (!contains_any(text, {"TS2352", "Conversion of type", "may be a mistake", "Cannot convert"})) return std::nullopt;
  const std::string_view message = typescript_message(text, "TypeScript conversion error");
  const auto m = first_match(message);
  const auto source = group_of(m, 1);
  const auto target = group_of(m, 2);
  const auto callable = group_of(m, 3);  // only the callable form has a third group

  CodeIssue issue =
      new_issue({"typescript_conversion_error", "typescript_conversion_errors", "TS2352", CodeIssueSeverity::Error},
                text, context);
  issue.message = share_text(message);
  // The same texts for every issue of the kind: held once, shared by all.
  static const SharedList kSuggestions{
      "Check if the type conversion is intentional",
      "Verify that both types are compatible for the operation",
      "Consider using type assertions if the conversion is safe",
      "Review the type definitions to understand the incompatibility",
      "Check if you need to implement a type guard or validation",
  };
  issue.suggestions = kSuggestions;
  if (source) issue.suggestions.push_back("Review the definition of source type '" + *source + "'");
  if (target) issue.suggestions.push_back("Review the definition of target type '" + *target + "'");
  if (callable) {
    append(issue.suggestions, {"Check if '" + *callable + "' is actually callable",
                               "Verify that '" + *callable + "' has the expected function signature"});
  }
  append(issue.suggestions, help_lines(context));
  if (context_has_all(context, {"TS2352", "may be a mistake"})) {
    append(issue.suggestions, {"If this conversion is intentional, convert the expression to 'unknown' first",
                               "Use type assertion: 'as unknown as TargetType'",
                               "Consider using a type guard to validate the conversion"});
  }
  finish_named_issue(issue, text, context, "conversion_error",
                     {{"callable_type", callable}, {"source_type", source}, {"target_type", target}});
  return issue;
}

}  // namespace halvo::admin::code_quality
