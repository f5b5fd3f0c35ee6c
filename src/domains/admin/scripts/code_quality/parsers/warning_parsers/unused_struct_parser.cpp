/*
 * Recognises Rust warnings about structs that are never constructed or never used, and leaves the
 * building of the issue to parse_dead_item, which gets the patterns, hint rules and labels from
 * here.
 */
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/dead_item_steps.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::admin::code_quality {

// A bare name counts only with "is never constructed": "warning: `Foo` is never constructed" fits
// the third pattern, but "warning: `Foo` is never used" fits none, because "never used" is
// accepted only after the word struct.
UnusedStructParser::UnusedStructParser()
    : RustWarningParser({
          R"(warning:\s*struct `([^`]+)` is never constructed)",
          R"(warning\[dead_code\]:\s*struct `([^`]+)` is never constructed)",
          R"(warning:\s*`([^`]+)` is never constructed)",
          R"(warning:\s*struct `([^`]+)` is never used)",
      }) {}

std::optional<CodeIssue> UnusedStructParser::parse(std::string_view line,
                                                   std::optional<std::string_view> context) const {
  static const std::vector<HintRule> rules = {
      fixed_hint("help:", "remove this struct", "Remove the unused struct definition"),
      fixed_hint("note:", "dead_code", "Consider removing the struct if not needed"),
      fixed_hint("help:", "prefix with underscore", "Prefix the struct name with underscore to suppress the warning"),
  };
  static constexpr DeadItemKind kind{"unused_struct", "struct", "Struct is never constructed", "struct_name"};
  return parse_dead_item(kind, rules, patterns_, file_extractor_, line, context);
}

}  // namespace halvo::admin::code_quality
