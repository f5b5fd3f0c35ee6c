/*
 * Reports values that may be undefined or null at the point of use. A text passes by its code or
 * by either wording, and both end up under the TS18048 label as a Warning. The quoted name, when
 * the message has one, is worked into code samples in the suggestions and then handed to
 * finish_named_issue.
 */
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::admin::code_quality {

// The patterns differ only in the last quoted word, and group 1 is the variable in both, so parse
// needs no check of the index.
TypeScriptPossiblyUndefinedParser::TypeScriptPossiblyUndefinedParser()
    : TypeScriptParser({
          R"('([^']+)' is possibly 'undefined')",
          R"('([^']+)' is possibly 'null')",
      }) {}

std::optional<CodeIssue> TypeScriptPossiblyUndefinedParser::parse(std::string_view text,
                                                                  std::optional<std::string_view> context) const {
  if (!contains_any(text, {"TS18048", "is possibly 'undefined'", "is possibly 'null'"})) return std::nullopt;
  const std::string_view message = typescript_message(text, "TypeScript possibly undefined error");
  const auto name = group_of(first_match(message), 1);

  CodeIssue issue = new_issue(
      {"typescript_possibly_undefined", "typescript_possibly_undefined_errors", "TS18048", CodeIssueSeverity::Warning},
      text, context);
  issue.message = share_text(message);
  // The same texts for every issue of the kind: held once, shared by all.
  static const SharedList kSuggestions{
      "Add null/undefined checks before using the variable",
      "Use optional chaining (?.) to safely access properties",
      "Use nullish coalescing (?\?) to provide default values",
      "Add type guards to narrow the type before use",
      "Consider using non-null assertion (!) if you're certain the value exists",
      "Check if the variable should be initialized with a default value",
  };
  issue.suggestions = kSuggestions;
  if (name) {
    const std::string& n = *name;
    append(issue.suggestions, {"Add null check for '" + n + "': if (" + n + " !== null && " + n + " !== undefined)",
                               "Use optional chaining for '" + n + "': " + n + "?.property",
                               "Provide default value for '" + n + "': " + n + " ?? defaultValue",
                               "Use non-null assertion for '" + n + "': " + n + "!.property (if certain)"});
  }
  append(issue.suggestions, help_lines(context));
  // The 'null' wording does not satisfy this test; the added lines speak of undefined values and
  // need both the code and that wording in the context.
  if (context_has_all(context, {"TS18048", "is possibly 'undefined'"})) {
    append(issue.suggestions,
           {"TypeScript strict null checks require explicit handling of undefined values",
            "Use conditional statements to ensure the value exists before use",
            "Consider using the 'in' operator to check for property existence",
            "Use type predicates to narrow the type: function isDefined(value): value is NonNullable<typeof value>"});
  }
  finish_named_issue(issue, text, context, "possibly_undefined", {{"variable_name", name}});
  return issue;
}

}  // namespace halvo::admin::code_quality
