/*
 * Recognises Rust warnings about type aliases that are never used, passing its patterns, hint
 * rules and labels to parse_dead_item, which produces the issue.
 */
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/dead_item_steps.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::admin::code_quality {

// Both "type alias `Id`" and the shorter "type `Id`" are accepted, and each captures Id. Neither
// pattern covers the other, as the backtick must follow the keyword.
UnusedTypeAliasParser::UnusedTypeAliasParser()
    : RustWarningParser({
          R"(warning:\s*type alias `([^`]+)` is never used)",
          R"(warning\[dead_code\]:\s*type alias `([^`]+)` is never used)",
          R"(warning:\s*`([^`]+)` is never used)",
          R"(warning:\s*type `([^`]+)` is never used)",
      }) {}

std::optional<CodeIssue> UnusedTypeAliasParser::parse(std::string_view line,
                                                      std::optional<std::string_view> context) const {
  // Each rule joins a line marker and a phrase to a fixed piece of advice. The vector is constant
  // after its first construction, which the language makes safe against concurrent first calls.
  static const std::vector<HintRule> rules = {
      fixed_hint("note:", "dead_code",
                 "Consider removing the unused type alias or add #[allow(dead_code)] attribute"),
      fixed_hint("help:", "remove this type", "Remove the unused type alias"),
      fixed_hint("help:", "prefix with underscore",
                 "Prefix the type alias name with underscore to suppress the warning"),
  };
  static constexpr DeadItemKind kind{"unused_type_alias", "type", "Type alias is never used", "type_alias_name"};
  return parse_dead_item(kind, rules, patterns_, file_extractor_, line, context);
}

}  // namespace halvo::admin::code_quality
