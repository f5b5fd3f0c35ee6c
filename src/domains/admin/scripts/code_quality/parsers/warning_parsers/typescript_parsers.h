/*
 * Declares the parser classes through two macros, each naming the class, its base and the string
 * it is known by. The KIND form also names a row type: TypeScriptGatedKind for parsers such as
 * TypeScriptModuleErrorParser, which pass their work to gated_issue, and TypeScriptNamedKind for
 * those such as TypeScriptSpreadTypeParser, which pull quoted names from the message and end in
 * finish_named_issue. Several parsers accept overlapping wordings, so the order of the lines
 * affects which one gets a text.
 */
#pragma once
// The type-checker error parsers, one per kind of error, in the order in which the
// registry asks them; the universal parser, last, takes every error line left over.
// A kind of a family is a row of the family's table, beside its steps
// (typescript_gated_steps.cpp, typescript_named_steps.cpp); the others have steps of
// their own, in their files.
#include <optional>
#include <string_view>

#include "domains/admin/scripts/code_quality/parsers/warning_parsers/kind_parser.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/typescript_gated_steps.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/typescript_named_steps.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/typescript_parser.h"

namespace halvo::code_quality {

// The WARNING form takes no row type; it is used for the parsers that belong to neither family.
HALVO_WARNING_PARSER(TypeScriptUnusedImportsParser, TypeScriptParser, "typescript_unused_imports");
HALVO_KIND_PARSER(TypeScriptUnusedVariablesParser, TypeScriptParser, TypeScriptGatedKind,
                  "typescript_unused_variables");
HALVO_WARNING_PARSER(TypeScriptTypeErrorParser, TypeScriptParser, "typescript_type_errors");
// Its patterns include "has already exported a member named" and "has no exported member", which
// TypeScriptExportConflictParser and TypeScriptExportMemberParser also look for. Moving this line
// below theirs changes who sees such texts first.
HALVO_KIND_PARSER(TypeScriptModuleErrorParser, TypeScriptParser, TypeScriptGatedKind, "typescript_module_errors");
HALVO_WARNING_PARSER(TypeScriptImplicitAnyParser, TypeScriptParser, "typescript_implicit_any");
// It shares the "does not exist on type" and "is missing in type" wordings with
// TypeScriptPropertyAccessParser, and is asked before it.
HALVO_KIND_PARSER(TypeScriptObjectPropertyParser, TypeScriptParser, TypeScriptGatedKind, "typescript_object_property");
HALVO_KIND_PARSER(TypeScriptPropertyAccessParser, TypeScriptParser, TypeScriptNamedKind, "typescript_property_access");
HALVO_KIND_PARSER(TypeScriptArgumentTypeParser, TypeScriptParser, TypeScriptNamedKind, "typescript_argument_type");
HALVO_WARNING_PARSER(TypeScriptModuleResolutionParser, TypeScriptParser, "typescript_module_resolution");
// The string here is the plural typescript_export_conflicts, the second string in the row that
// parse passes to new_issue, not the singular first one. Keep the two in step when renaming a
// kind.
HALVO_KIND_PARSER(TypeScriptExportConflictParser, TypeScriptParser, TypeScriptNamedKind, "typescript_export_conflicts");
HALVO_KIND_PARSER(TypeScriptNameResolutionParser, TypeScriptParser, TypeScriptNamedKind,
                  "typescript_name_resolution_errors");
HALVO_KIND_PARSER(TypeScriptComparisonErrorParser, TypeScriptParser, TypeScriptNamedKind,
                  "typescript_comparison_errors");
HALVO_KIND_PARSER(TypeScriptConversionErrorParser, TypeScriptParser, TypeScriptNamedKind,
                  "typescript_conversion_errors");
HALVO_KIND_PARSER(TypeScriptUnusedDestructuringParser, TypeScriptParser, TypeScriptNamedKind,
                  "typescript_unused_destructuring_errors");
HALVO_KIND_PARSER(TypeScriptDuplicatePropertyParser, TypeScriptParser, TypeScriptGatedKind,
                  "typescript_duplicate_property");
HALVO_KIND_PARSER(TypeScriptShorthandPropertyParser, TypeScriptParser, TypeScriptGatedKind,
                  "typescript_shorthand_property");
HALVO_KIND_PARSER(TypeScriptUnknownTypeParser, TypeScriptParser, TypeScriptNamedKind,
                  "typescript_unknown_type_errors");
HALVO_KIND_PARSER(TypeScriptImportTypeParser, TypeScriptParser, TypeScriptNamedKind,
                  "typescript_import_type_errors");
HALVO_KIND_PARSER(TypeScriptPossiblyUndefinedParser, TypeScriptParser, TypeScriptNamedKind,
                  "typescript_possibly_undefined_errors");
HALVO_KIND_PARSER(TypeScriptSpreadTypeParser, TypeScriptParser, TypeScriptNamedKind, "typescript_spread_type_errors");
HALVO_KIND_PARSER(TypeScriptExportMemberParser, TypeScriptParser, TypeScriptNamedKind,
                  "typescript_export_member_errors");
// A parser declared after this one would be asked only once the catch-all had already had its
// turn, so new kinds belong above it.
HALVO_WARNING_PARSER(TypeScriptUniversalParser, TypeScriptParser, "typescript_universal");

}  // namespace halvo::code_quality
