/*
 * Covers module-level import and export errors through the shared gated_issue step, which returns
 * either a filled issue or nothing. What is particular to this kind is its patterns, its TS2306
 * label, its fixed suggestions and one extra block of advice for files that are not modules.
 */
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::admin::code_quality {

// The module name in the first pattern is matched lazily and not captured, so for "Module './a'
// has already exported a member named 'Foo'" group 1 is Foo. In the second, third and fifth
// patterns group 1 is a module or file instead, so group 1 has no single meaning across this list.
TypeScriptModuleErrorParser::TypeScriptModuleErrorParser()
    : TypeScriptParser({
          R"(Module '.+?' has already exported a member named '([^']+)')",
          R"(Cannot find module '([^']+)' or its corresponding type declarations)",
          R"(Module '([^']+)' has no exported member '([^']+)')",
          R"(Import declaration conflicts with local declaration of '([^']+)')",
          R"(File '([^']+)' is not a module)",
      }) {}

std::optional<CodeIssue> TypeScriptModuleErrorParser::parse(std::string_view text,
                                                            std::optional<std::string_view> context) const {
  // The same texts for every issue of the kind: held once, shared by all.
  static const SharedList kSuggestions{
      "Check for duplicate exports in the module",
      "Verify the module path and file existence",
      "Ensure the imported member is actually exported",
      "Check for naming conflicts between imports and local declarations",
  };
  auto issue = gated_issue(
      {"typescript_module_error", "typescript_module_errors", "TS2306", CodeIssueSeverity::Warning}, text, context, kSuggestions);
  // An empty result means the text is not of this kind; it has to be returned before the issue is
  // dereferenced below.
  if (!issue) return std::nullopt;
  // The match is on the context, so a text that says "is not a module" gets the extra lines only
  // if the context says it too.
  if (context_has_all(context, {"is not a module"})) {
    append(issue->suggestions, {
                                   "Add export statements to make the file a module",
                                   "Check if the file has proper TypeScript/JavaScript syntax",
                                   "Verify that the file extension is correct (.ts, .tsx, .js, .jsx)",
                                   "Ensure the file contains at least one export or import statement",
                                   "Check for syntax errors that might prevent module compilation",
                               });
  }
  return issue;
}

}  // namespace halvo::admin::code_quality
