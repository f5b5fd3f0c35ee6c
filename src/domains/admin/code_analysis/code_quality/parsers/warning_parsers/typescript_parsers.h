#pragma once
// The type-checker error parsers, one per kind of error, in the order in which the
// registry asks them; the universal parser, last, takes every error line left over.
// A kind of a family is a row of the family's table, beside its steps
// (typescript_gated_steps.cpp, typescript_named_steps.cpp); the others have steps of
// their own, in their files.
#include <optional>
#include <string_view>

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/kind_parser.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/typescript_gated_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/typescript_named_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/typescript_parser.h"

namespace halvo::code_quality {

// The type-checker kinds before the universal parser, in the order in which the registry
// asks them: one row each, with the kind's parser class, its kind id, and the title (empty:
// the title made from the kind id) and icon of its tab. An OWN kind's parser has steps of
// its own, in its file; a FAMILY kind is a row of the family's table (`Family`). The parser
// classes, the registry's list and the tabs are all made from these rows.
#define HALVO_TYPESCRIPT_WARNING_KINDS(OWN, FAMILY) \
  OWN(TypeScriptUnusedImportsParser, "typescript_unused_imports", "TypeScript Unused Imports", "📦") \
  FAMILY(TypeScriptUnusedVariablesParser, TypeScriptGatedKind, "typescript_unused_variables", "", "❓") \
  OWN(TypeScriptTypeErrorParser, "typescript_type_errors", "TypeScript Type Errors", "🔧") \
  FAMILY(TypeScriptModuleErrorParser, TypeScriptGatedKind, "typescript_module_errors", \
         "TypeScript Module Errors", "🏗️") \
  OWN(TypeScriptImplicitAnyParser, "typescript_implicit_any", "TypeScript Implicit Any", "❓") \
  FAMILY(TypeScriptObjectPropertyParser, TypeScriptGatedKind, "typescript_object_property", "", "❓") \
  FAMILY(TypeScriptPropertyAccessParser, TypeScriptNamedKind, "typescript_property_access", \
         "TypeScript Property Access", "🔗") \
  FAMILY(TypeScriptArgumentTypeParser, TypeScriptNamedKind, "typescript_argument_type", "", "❓") \
  OWN(TypeScriptModuleResolutionParser, "typescript_module_resolution", "", "❓") \
  FAMILY(TypeScriptExportConflictParser, TypeScriptNamedKind, "typescript_export_conflicts", \
         "TypeScript Export Conflicts", "🔄") \
  FAMILY(TypeScriptNameResolutionParser, TypeScriptNamedKind, "typescript_name_resolution_errors", \
         "TypeScript Name Resolution Errors", "🔗") \
  FAMILY(TypeScriptComparisonErrorParser, TypeScriptNamedKind, "typescript_comparison_errors", \
         "TypeScript Comparison Errors", "⚖️") \
  FAMILY(TypeScriptConversionErrorParser, TypeScriptNamedKind, "typescript_conversion_errors", \
         "TypeScript Conversion Errors", "🔄") \
  FAMILY(TypeScriptUnusedDestructuringParser, TypeScriptNamedKind, "typescript_unused_destructuring_errors", \
         "TypeScript Unused Destructuring", "🗑️") \
  FAMILY(TypeScriptDuplicatePropertyParser, TypeScriptGatedKind, "typescript_duplicate_property", \
         "TypeScript Duplicate Properties", "🔄") \
  FAMILY(TypeScriptShorthandPropertyParser, TypeScriptGatedKind, "typescript_shorthand_property", \
         "TypeScript Shorthand Properties", "🔗") \
  FAMILY(TypeScriptUnknownTypeParser, TypeScriptNamedKind, "typescript_unknown_type_errors", \
         "TypeScript Unknown Types", "❓") \
  FAMILY(TypeScriptImportTypeParser, TypeScriptNamedKind, "typescript_import_type_errors", \
         "TypeScript Import Types", "📥") \
  FAMILY(TypeScriptPossiblyUndefinedParser, TypeScriptNamedKind, "typescript_possibly_undefined_errors", \
         "TypeScript Possibly Undefined", "❓") \
  FAMILY(TypeScriptSpreadTypeParser, TypeScriptNamedKind, "typescript_spread_type_errors", \
         "TypeScript Spread Types", "📤") \
  FAMILY(TypeScriptExportMemberParser, TypeScriptNamedKind, "typescript_export_member_errors", \
         "TypeScript Export Members", "📤")

#define HALVO_TYPESCRIPT_OWN_PARSER(Type, kind, title, icon) HALVO_WARNING_PARSER(Type, TypeScriptParser, kind);
#define HALVO_TYPESCRIPT_FAMILY_PARSER(Type, Family, kind, title, icon) \
  HALVO_KIND_PARSER(Type, TypeScriptParser, Family, kind);
HALVO_TYPESCRIPT_WARNING_KINDS(HALVO_TYPESCRIPT_OWN_PARSER, HALVO_TYPESCRIPT_FAMILY_PARSER)
#undef HALVO_TYPESCRIPT_OWN_PARSER
#undef HALVO_TYPESCRIPT_FAMILY_PARSER

// Last: it takes every error line the kinds above leave, and its tab's look is made from
// its kind id.
HALVO_WARNING_PARSER(TypeScriptUniversalParser, TypeScriptParser, "typescript_universal");

}  // namespace halvo::code_quality
