/*
 * Reports names brought in with 'import type', or otherwise known only as types, that are used as
 * runtime values. parse lets a text in by code or by wording, takes the message out of it and
 * looks there for one quoted name. Fixed advice, advice quoting the name, help lines and an
 * explanation drawn from the context are then added in that order before finish_named_issue
 * receives the name.
 */
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::admin::code_quality {

// Each pattern has a single group holding the imported name, so parse can read group 1 without
// asking which pattern matched. A pattern with another group before the name would break that.
TypeScriptImportTypeParser::TypeScriptImportTypeParser()
    : TypeScriptParser({
          R"('([^']+)' cannot be used as a value because it was imported using 'import type')",
          R"('([^']+)' is a type, but is being used as a value)",
          R"(Cannot use type-only import '([^']+)' as a value)",
      }) {}

std::optional<CodeIssue> TypeScriptImportTypeParser::parse(std::string_view text,
                                                           std::optional<std::string_view> context) const {
  // The code is enough by itself, so a text can pass here whose message fits no pattern; name is
  // then empty and the issue keeps its general advice.
  if (!contains_any(text, {"TS1361", "cannot be used as a value because it was imported using 'import type'",
                           "Type-only import cannot be used as a value", "is a type, but is being used as a value"})) {
    return std::nullopt;
  }
  const std::string_view message = typescript_message(text, "TypeScript import type error");
  const auto name = group_of(first_match(message), 1);

  CodeIssue issue = new_issue(
      {"typescript_import_type", "typescript_import_type_errors", "TS1361", CodeIssueSeverity::Warning}, text, context);
  issue.message = share_text(message);
  // The same texts for every issue of the kind: held once, shared by all.
  static const SharedList kSuggestions{
      "Change 'import type' to regular 'import' if you need to use the value at runtime",
      "Use 'import type' only for types, interfaces, and type aliases",
      "Separate type imports from value imports: import { Type } from 'module'; import type { Interface } from "
      "'module'",
      "Check if you need both the type and the value from the same import",
      "Consider using 'import type' for types and regular 'import' for values",
      "Verify that the imported item is actually a type, not a value",
  };
  // The third entry is written as two adjacent literals that the language joins into one string. A
  // comma between them would turn the trailing 'module' into a suggestion of its own.
  issue.suggestions = kSuggestions;
  // For "'Foo' is a type, but is being used as a value" the first entry reads "Change 'import type
  // { Foo }' to 'import { Foo }' if you need the value".
  if (name) {
    append(issue.suggestions,
           {"Change 'import type { " + *name + " }' to 'import { " + *name + " }' if you need the value",
            "Check if '" + *name + "' is a type, interface, or class that should be imported as type",
            "Consider importing '" + *name + "' as both type and value if needed",
            "Verify that '" + *name + "' is not a function, class instance, or other runtime value"});
  }
  append(issue.suggestions, help_lines(context));
  // Both the code and the full TS1361 wording must be in the context, so the "is a type, but is
  // being used as a value" form does not bring in this explanation by itself.
  if (context_has_all(context, {"TS1361", "cannot be used as a value because it was imported using 'import type'"})) {
    append(issue.suggestions, {"'import type' is for compile-time type information only",
                               "Runtime values require regular 'import' statements",
                               "Use 'import type' for interfaces, types, and type aliases",
                               "Use regular 'import' for classes, functions, and other runtime values"});
  }
  finish_named_issue(issue, text, context, "import_type", {{"import_name", name}});
  return issue;
}

}  // namespace halvo::admin::code_quality
