#include "domains/admin/scripts/code_quality/parsers/warning_parsers/multiple_unused_steps.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::admin::code_quality {

MultipleUnusedAssociatedItemsParser::MultipleUnusedAssociatedItemsParser()
    : RustWarningParser({
          R"(warning:\s*multiple associated items are never used)",
          R"(warning\[dead_code\]:\s*multiple associated items are never used)",
          R"(warning:\s*associated items are never used)",
          R"(warning:\s*multiple items are never used)",
      }) {}

std::optional<CodeIssue> MultipleUnusedAssociatedItemsParser::parse(std::string_view line,
                                                                    std::optional<std::string_view> context) const {
  static const std::vector<HintRule> rules = {
      fixed_hint("note:", "dead_code",
                 "Consider removing the unused associated items or add #[allow(dead_code)] attribute"),
      fixed_hint("help:", "remove this item", "Remove the unused associated item"),
      fixed_hint("help:", "prefix with underscore", "Prefix the item name with underscore to suppress the warning"),
  };
  static constexpr MultipleUnusedKind kind{"multiple_unused_associated_items",
                                           "Multiple associated items are never used", "item_names"};
  return parse_multiple_unused(kind, rules, patterns_, file_extractor_, line, context);
}

}  // namespace halvo::admin::code_quality
