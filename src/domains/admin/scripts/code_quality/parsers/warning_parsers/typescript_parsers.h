#pragma once
// The type-checker error parsers, one per kind of error, in the order in which the
// registry asks them; the universal parser, last, takes every error line left over.
#include <optional>
#include <string_view>

#include "domains/admin/scripts/code_quality/parsers/warning_parsers/typescript_parser.h"

namespace halvo::admin::code_quality {

#define HALVO_TYPESCRIPT_PARSER(Type, kind)                                                                        \
  class Type final : public TypeScriptParser {                                                                     \
   public:                                                                                                         \
    Type();                                                                                                        \
    std::optional<CodeIssue> parse(std::string_view text, std::optional<std::string_view> context) const override; \
    std::string_view name() const override { return kind; }                                                        \
  }

HALVO_TYPESCRIPT_PARSER(TypeScriptUnusedImportsParser, "typescript_unused_imports");
HALVO_TYPESCRIPT_PARSER(TypeScriptUnusedVariablesParser, "typescript_unused_variables");
HALVO_TYPESCRIPT_PARSER(TypeScriptTypeErrorParser, "typescript_type_errors");
HALVO_TYPESCRIPT_PARSER(TypeScriptModuleErrorParser, "typescript_module_errors");
HALVO_TYPESCRIPT_PARSER(TypeScriptImplicitAnyParser, "typescript_implicit_any");
HALVO_TYPESCRIPT_PARSER(TypeScriptObjectPropertyParser, "typescript_object_property");
HALVO_TYPESCRIPT_PARSER(TypeScriptPropertyAccessParser, "typescript_property_access");
HALVO_TYPESCRIPT_PARSER(TypeScriptArgumentTypeParser, "typescript_argument_type");
HALVO_TYPESCRIPT_PARSER(TypeScriptModuleResolutionParser, "typescript_module_resolution");
HALVO_TYPESCRIPT_PARSER(TypeScriptExportConflictParser, "typescript_export_conflicts");
HALVO_TYPESCRIPT_PARSER(TypeScriptNameResolutionParser, "typescript_name_resolution_errors");
HALVO_TYPESCRIPT_PARSER(TypeScriptComparisonErrorParser, "typescript_comparison_errors");
HALVO_TYPESCRIPT_PARSER(TypeScriptConversionErrorParser, "typescript_conversion_errors");
HALVO_TYPESCRIPT_PARSER(TypeScriptUnusedDestructuringParser, "typescript_unused_destructuring_errors");
HALVO_TYPESCRIPT_PARSER(TypeScriptDuplicatePropertyParser, "typescript_duplicate_property");
HALVO_TYPESCRIPT_PARSER(TypeScriptShorthandPropertyParser, "typescript_shorthand_property");
HALVO_TYPESCRIPT_PARSER(TypeScriptUnknownTypeParser, "typescript_unknown_type_errors");
HALVO_TYPESCRIPT_PARSER(TypeScriptImportTypeParser, "typescript_import_type_errors");
HALVO_TYPESCRIPT_PARSER(TypeScriptPossiblyUndefinedParser, "typescript_possibly_undefined_errors");
HALVO_TYPESCRIPT_PARSER(TypeScriptSpreadTypeParser, "typescript_spread_type_errors");
HALVO_TYPESCRIPT_PARSER(TypeScriptExportMemberParser, "typescript_export_member_errors");
HALVO_TYPESCRIPT_PARSER(TypeScriptUniversalParser, "typescript_universal");

#undef HALVO_TYPESCRIPT_PARSER

}  // namespace halvo::admin::code_quality
