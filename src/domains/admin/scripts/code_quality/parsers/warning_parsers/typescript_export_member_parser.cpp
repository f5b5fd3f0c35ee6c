/*
 * Recognises complaints that a module lacks an imported name and builds a Warning issue from them.
 * Either the TS2724 code or one of three wordings lets a text in, and the issue is labelled TS2724
 * in both cases. The names found in the message shape the suggestions and are then passed to
 * finish_named_issue as optionals, so a name that was not found needs no branch there.
 */
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::admin::code_quality {

// The first pattern is the second with a "Did you mean" tail, so a message with the tail fits
// both, and the longer one must stand first for the proposed name to be captured. parse also
// splits the list at index 3: the patterns before it capture module then member, those from it on
// member then module. A new pattern has to go on the side that fits its group order.
TypeScriptExportMemberParser::TypeScriptExportMemberParser()
    : TypeScriptParser({
          R"('([^']+)' has no exported member named '([^']+)'\. Did you mean '([^']+)'\?)",
          R"('([^']+)' has no exported member named '([^']+)')",
          R"(Module '([^']+)' has no exported member '([^']+)')",
          R"(Cannot find exported member '([^']+)' in module '([^']+)')",
          R"('([^']+)' is not exported from '([^']+)')",
      }) {}

std::optional<CodeIssue> TypeScriptExportMemberParser::parse(std::string_view text,
                                                             std::optional<std::string_view> context) const {
  if (!contains_any(text,
                    {"TS2724", "has no exported member", "Cannot find exported member", "is not exported from"})) {
    return std::nullopt;
  }
  const std::string_view message = typescript_message(text, "TypeScript export member error");
  const auto m = first_match(message);
  // Testing m first keeps index from being read when nothing matched. "Cannot find exported member
  // 'Foo' in module './a'" has index 3, so group 2 gives the module ./a and group 1 the member
  // Foo.
  const bool member_first = m && m->index >= 3;  // "… member 'A' in module 'B'", "'A' is not exported from 'B'"
  const auto module = group_of(m, member_first ? 2 : 1);
  const auto member = group_of(m, member_first ? 1 : 2);
  const auto proposed = group_of(m, 3);  // only the first pattern has it

  CodeIssue issue =
      new_issue({"typescript_export_member", "typescript_export_member_errors", "TS2724", CodeIssueSeverity::Warning},
                text, context);
  issue.message = share_text(message);
  // The same texts for every issue of the kind: held once, shared by all.
  static const SharedList kSuggestions{
      "Check if the member name is spelled correctly",
      "Verify that the member is actually exported from the module",
      "Check if you need to use a different import syntax",
      "Verify the module path is correct",
      "Check if the member is exported as default or named export",
      "Consider using barrel exports (index.ts) for cleaner imports",
  };
  issue.suggestions = kSuggestions;
  if (module) {
    append(issue.suggestions,
           {"Check the exports in module '" + *module + "'", "Verify that '" + *module + "' is the correct module path",
            "Check if '" + *module + "' has an index.ts file with exports"});
  }
  if (member) {
    append(issue.suggestions, {"Check if '" + *member + "' is exported as a named export",
                               "Verify that '" + *member + "' is not a default export",
                               "Check if '" + *member + "' is exported from a different module"});
  }
  append(issue.suggestions, help_lines(context));
  // This looks in the context, not in the text, and wants both strings there: the code alone or
  // the wording alone adds nothing.
  if (context_has_all(context, {"TS2724", "has no exported member named"})) {
    append(issue.suggestions, {"TypeScript cannot find the specified export in the module",
                               "Check the module's export statements and import syntax",
                               "Verify that the member is exported before importing it",
                               "Consider using 'export * from' for re-exporting all members"});
  }
  // With "'./a' has no exported member named 'Fo'. Did you mean 'Foo'?" the proposal is Foo, and
  // these two entries close the list after the general advice.
  if (proposed) {
    append(issue.suggestions, {"Did you mean '" + *proposed + "'?", "Try importing '" + *proposed + "' instead"});
  }
  finish_named_issue(issue, text, context, "export_member",
                     {{"member_name", member}, {"module_name", module}, {"suggestion", proposed}});
  return issue;
}

}  // namespace halvo::admin::code_quality
