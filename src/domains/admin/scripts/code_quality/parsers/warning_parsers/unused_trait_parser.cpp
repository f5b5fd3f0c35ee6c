/*
 * Recognises Rust warnings about traits that are never used. What is particular to traits, the
 * wordings, hints and labels, stands here; the steps that use them are in parse_dead_item.
 */
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/dead_item_steps.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::admin::code_quality {

// The form with [dead_code] is listed separately because the other patterns want the colon
// directly after "warning". The bare-name pattern also stands in the parsers for statics and type
// aliases, so such a line alone does not tell the three apart.
UnusedTraitParser::UnusedTraitParser()
    : RustWarningParser({
          R"(warning:\s*trait `([^`]+)` is never used)",
          R"(warning\[dead_code\]:\s*trait `([^`]+)` is never used)",
          R"(warning:\s*`([^`]+)` is never used)",
          R"(warning:\s*trait definition `([^`]+)` is never used)",
      }) {}

std::optional<CodeIssue> UnusedTraitParser::parse(std::string_view line,
                                                  std::optional<std::string_view> context) const {
  static const std::vector<HintRule> rules = {
      fixed_hint("note:", "dead_code", "Consider removing the unused trait or add #[allow(dead_code)] attribute"),
      fixed_hint("help:", "remove this trait", "Remove the unused trait"),
      fixed_hint("help:", "prefix with underscore", "Prefix the trait name with underscore to suppress the warning"),
  };
  static constexpr DeadItemKind kind{"unused_trait", "trait", "Trait is never used", "trait_name"};
  return parse_dead_item(kind, rules, patterns_, file_extractor_, line, context);
}

}  // namespace halvo::admin::code_quality
