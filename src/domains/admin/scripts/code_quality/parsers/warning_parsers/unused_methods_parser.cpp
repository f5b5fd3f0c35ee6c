/*
 * Recognises Rust warnings about methods that are never used; parse contributes the wording for
 * methods and parse_dead_members builds the result from it and the stored patterns.
 */
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/dead_member_steps.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::admin::code_quality {

// A message naming `a` and `b` fits two patterns: one gives the groups a and b, the other a single
// group with "`a` and `b`". Three or more names fit only the latter. The order of the list
// therefore matters wherever the first match wins.
UnusedMethodsParser::UnusedMethodsParser()
    : RustWarningParser({
          R"(warning:\s*methods `([^`]+)` are never used)",
          R"(warning\[dead_code\]:\s*methods `([^`]+)` are never used)",
          R"(warning:\s*method `([^`]+)` is never used)",
          R"(warning:\s*`([^`]+)` is never used)",
          R"(warning:\s*methods `([^`]+)` and `([^`]+)` are never used)",
          R"((?i)warning(?:\[dead_code\])?:\s*methods?\s+(.+?)\s+are never used)",
      }) {}

std::optional<CodeIssue> UnusedMethodsParser::parse(std::string_view line,
                                                    std::optional<std::string_view> context) const {
  static constexpr DeadMemberKind kind{
      "unused_methods",
      "Method",
      "method_names",
      "Consider removing unused method(s): ",
      "Consider removing the unused methods or add #[allow(dead_code)] attribute",
      "remove this method",
      "Remove the unused method",
      "Prefix the method name with underscore to suppress the warning",
  };
  return parse_dead_members(kind, patterns_, file_extractor_, line, context);
}

}  // namespace halvo::admin::code_quality
