/*
 * Recognises Rust warnings about associated items that are never used, by the same route as the
 * parser for associated functions: patterns from the constructor, texts from parse, the work in
 * parse_dead_members.
 */
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/dead_member_steps.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::admin::code_quality {

// The multi-group pattern fits exactly five names. A list of two, three or four fits only the last
// one, which captures it as one text with its backticks and commas, so whoever reads that group
// has to split it into names.
UnusedAssociatedItemsParser::UnusedAssociatedItemsParser()
    : RustWarningParser({
          R"(warning:\s*associated items `([^`]+)` are never used)",
          R"(warning\[dead_code\]:\s*associated items `([^`]+)` are never used)",
          R"(warning:\s*associated item `([^`]+)` is never used)",
          R"(warning:\s*`([^`]+)` is never used)",
          R"(warning:\s*associated items `([^`]+)`, `([^`]+)`, `([^`]+)`, `([^`]+)`, and `([^`]+)` are never used)",
          R"((?i)warning(?:\[dead_code\])?:\s*associated items?\s+(.+?)\s+are never used)",
      }) {}

std::optional<CodeIssue> UnusedAssociatedItemsParser::parse(std::string_view line,
                                                            std::optional<std::string_view> context) const {
  // These texts are all that sets this parse apart from its siblings for functions and methods.
  static constexpr DeadMemberKind kind{
      "unused_associated_items",
      "Associated item",
      "item_names",
      "Consider removing unused item(s): ",
      "Consider removing the unused associated items or add #[allow(dead_code)] attribute",
      "remove this item",
      "Remove the unused associated item",
      "Prefix the item name with underscore to suppress the warning",
  };
  return parse_dead_members(kind, patterns_, file_extractor_, line, context);
}

}  // namespace halvo::admin::code_quality
