/*
 * Turns a tool line that carries TS2308 into an Error issue about a name that is exported twice.
 * The constructor hands the patterns to the base class; parse gates on the whole text, then reads
 * the names from the extracted message. A text with the code but none of the known wordings still
 * yields an issue, just without the suggestions that quote a module or member.
 */
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::admin::code_quality {

// The re delimiter is there for the first pattern: its )" would end a plain R"( literal early. The
// order matters too, because parse recognises the one-group pattern by its index, 2.
TypeScriptExportConflictParser::TypeScriptExportConflictParser()
    : TypeScriptParser({
          R"re(Module "([^"]+)" has already exported a member named '([^']+)')re",
          R"re(Module '([^']+)' has already exported a member named '([^']+)')re",
          R"re(Duplicate export of '([^']+)')re",
      }) {}

std::optional<CodeIssue> TypeScriptExportConflictParser::parse(std::string_view text,
                                                               std::optional<std::string_view> context) const {
  if (!contains(text, "TS2308")) return std::nullopt;
  const std::string_view message = typescript_message(text, "TypeScript export conflict error");
  const auto m = first_match(message);
  // For "Duplicate export of 'Foo'" the index is 2, so group 1 is the member and the module stays
  // empty. "Module './a' has already exported a member named 'Foo'" has index 1 and gives module
  // ./a and member Foo.
  const bool member_only = m && m->index == 2;
  const auto module = member_only ? std::nullopt : group_of(m, 1);
  const auto member = group_of(m, member_only ? 1 : 2);

  CodeIssue issue = new_issue(
      {"typescript_export_conflict", "typescript_export_conflicts", "TS2308", CodeIssueSeverity::Error}, text, context);
  issue.message = share_text(message);
  // The same texts for every issue of the kind: held once, shared by all.
  static const SharedList kSuggestions{
      "Resolve the duplicate export by removing one of the conflicting exports",
      "Use explicit re-export syntax to resolve ambiguity",
      "Check for duplicate export statements in the same file",
      "Verify that barrel exports don't conflict with direct exports",
  };
  issue.suggestions = kSuggestions;
  if (module) issue.suggestions.push_back("Check the '" + *module + "' module for duplicate export statements");
  if (member) {
    append(issue.suggestions, {"Remove duplicate export of '" + *member + "'",
                               "Use 'export { " + *member + " } from \"...\"' syntax for re-exports"});
  }
  append(issue.suggestions, help_lines(context));
  finish_named_issue(issue, text, context, "export_conflict", {{"member_name", member}, {"module_name", module}},
                     {"export"});
  return issue;
}

}  // namespace halvo::admin::code_quality
