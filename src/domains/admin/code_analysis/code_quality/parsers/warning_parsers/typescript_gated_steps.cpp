/*
 * Turns several kinds of TypeScript checker errors into issues from a table, with one set of steps
 * for all of them. A row gives a kind its id, issue texts, patterns and suggestions, and hints
 * where the block's wording calls for more advice. The steps first ask the parser for an issue
 * made from the row's texts and suggestions, then let the row's hints work on that issue's
 * suggestions. The rows are constant after they are built, so a parse changes nothing but the
 * issue it returns.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/typescript_gated_steps.h"

namespace halvo::code_quality {

// The rows are built on the first call and kept until the process ends, so a reference to the list
// or to one of its rows stays valid between calls. The language makes that first build happen once
// even when several threads call at the same time.
const std::vector<TypeScriptGatedKind>& TypeScriptGatedKind::table() {
  using enum CodeIssueSeverity;
  // Group 1 does not mean the same thing in every pattern. For "Module './a' has no exported
  // member 'B'" it is the module, ./a, while for "Module './a' has already exported a member named
  // 'B'" it is the member, B. The shorthand patterns and the one about an object literal with
  // multiple properties of the same name have no group at all, so a reader of the match cannot
  // count on one. Designated initializers must follow the order in which the fields are declared,
  // so a new row has to list them in the order used here.
  static const std::vector<TypeScriptGatedKind> kinds = {
      {.kind = "typescript_unused_variables",
       .texts = {"typescript_unused_variables", "typescript_unused_variables", "TS6192", Warning},
       .patterns =
           {
               R"('([^']+)' is declared but its value is never read)",
               R"('([^']+)' is declared but never used)",
           },
       .suggestions =
           {
               "Remove unused variables/functions to clean up the code",
               "Check if the variable/function is actually needed",
               "Consider using underscore prefix for intentionally unused parameters",
               "Review if the variable/function can be removed or refactored",
           }},
      {.kind = "typescript_module_errors",
       .texts = {"typescript_module_error", "typescript_module_errors", "TS2306", Warning},
       .patterns =
           {
               R"(Module '.+?' has already exported a member named '([^']+)')",
               R"(Cannot find module '([^']+)' or its corresponding type declarations)",
               R"(Module '([^']+)' has no exported member '([^']+)')",
               R"(Import declaration conflicts with local declaration of '([^']+)')",
               R"(File '([^']+)' is not a module)",
           },
       .suggestions =
           {
               "Check for duplicate exports in the module",
               "Verify the module path and file existence",
               "Ensure the imported member is actually exported",
               "Check for naming conflicts between imports and local declarations",
           },
       .hints = {when_block_holds({"is not a module"},
                                  {
                                      "Add export statements to make the file a module",
                                      "Check if the file has proper TypeScript/JavaScript syntax",
                                      "Verify that the file extension is correct (.ts, .tsx, .js, .jsx)",
                                      "Ensure the file contains at least one export or import statement",
                                      "Check for syntax errors that might prevent module compilation",
                                  })}},
      {.kind = "typescript_object_property",
       .texts = {"typescript_object_property", "typescript_object_property", "TS2322", Warning},
       .patterns =
           {
               R"(Object literal may only specify known properties, but '([^']+)' does not exist in type '([^']+)'\. Did you mean to write '([^']+)'\?)",
               R"(Object literal may only specify known properties, and '([^']+)' does not exist in type)",
               R"(Property '([^']+)' does not exist on type)",
               R"(Property '([^']+)' is missing in type)",
               R"(Property '([^']+)' is optional in type)",
               R"(Cannot assign to '([^']+)' because it is a read-only property)",
           },
       .suggestions =
           {
               "Check if the property name is spelled correctly",
               "Verify the property exists in the target type",
               "Consider using optional properties with ? if appropriate",
               "Review the interface or type definition",
           }},
      {.kind = "typescript_duplicate_property",
       .texts = {"typescript_duplicate_property", "typescript_duplicate_property", "TS2300", Warning},
       .patterns =
           {
               R"(Duplicate identifier '([^']+)')",
               R"(Duplicate property '([^']+)')",
               R"(An object literal cannot have multiple properties with the same name)",
               R"(Property '([^']+)' is already defined)",
           },
       .suggestions =
           {
               "Remove the duplicate property declaration",
               "Check if you intended to use different property names",
               "Consider merging the properties if they serve the same purpose",
               "Review the object literal for accidental duplicates",
           }},
      {.kind = "typescript_shorthand_property",
       .texts = {"typescript_shorthand_property", "typescript_shorthand_property", "TS1005", Warning},
       .patterns =
           {
               R"(Shorthand property assignments are only valid in destructuring patterns)",
               R"(Cannot use shorthand property assignment in this context)",
               R"(Unexpected token in object literal)",
               R"(Property shorthand syntax is not allowed here)",
           },
       .suggestions =
           {
               "Use explicit property assignment: property: property",
               "Check if you're in the correct context for shorthand syntax",
               "Verify the syntax is valid for the current TypeScript version",
               "Consider using traditional property assignment syntax",
           }},
  };
  return kinds;
}

// The row's `patterns` and `kind` are not passed on from here: the parser handed in decides
// whether the text matches, and this row supplies only the words. The parser and the row therefore
// have to belong to the same kind, or an issue would carry another kind's texts and advice.
std::optional<CodeIssue> TypeScriptGatedKind::parse(const TypeScriptParser& parser, std::string_view text,
                                                    std::optional<std::string_view> context) const {
  auto issue = parser.gated_issue(texts, text, context, suggestions);
  // Hints come second because they work on the suggestions of a finished issue; with no issue
  // there is nothing to dereference, and the empty result is returned as it is. Of the rows above
  // only the module one sets hints, tied to "is not a module", so the others pass an empty list.
  if (issue) add_hints(issue->suggestions, hints, {}, context);
  return issue;
}

}  // namespace halvo::code_quality
