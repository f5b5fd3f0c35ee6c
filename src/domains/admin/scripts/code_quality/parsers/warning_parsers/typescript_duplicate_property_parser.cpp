#include "domains/admin/scripts/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::admin::code_quality {

TypeScriptDuplicatePropertyParser::TypeScriptDuplicatePropertyParser()
    : TypeScriptParser({
          R"(Duplicate identifier '([^']+)')",
          R"(Duplicate property '([^']+)')",
          R"(An object literal cannot have multiple properties with the same name)",
          R"(Property '([^']+)' is already defined)",
      }) {}

std::optional<CodeIssue> TypeScriptDuplicatePropertyParser::parse(std::string_view text,
                                                                  std::optional<std::string_view> context) const {
  // The same texts for every issue of the kind: held once, shared by all.
  static const SharedList kSuggestions{
      "Remove the duplicate property declaration",
      "Check if you intended to use different property names",
      "Consider merging the properties if they serve the same purpose",
      "Review the object literal for accidental duplicates",
  };
  return gated_issue(
      {"typescript_duplicate_property", "typescript_duplicate_property", "TS2300", CodeIssueSeverity::Warning}, text,
      context, kSuggestions);
}

}  // namespace halvo::admin::code_quality
