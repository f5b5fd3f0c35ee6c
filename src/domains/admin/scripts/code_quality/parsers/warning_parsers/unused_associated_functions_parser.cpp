/*
 * Recognises Rust warnings about associated functions that are never used. The constructor fixes
 * the accepted wordings, and parse passes them on with the texts for this kind of member to
 * parse_dead_members, which does the actual work.
 */
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/dead_member_steps.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::admin::code_quality {

// The wordings differ in how many names they capture. Three names in the form `a`, `b`, and `c`
// fill three groups, while two names joined by "and" fit only the last pattern, whose single group
// takes the whole list, backticks included: "`a` and `b`".
UnusedAssociatedFunctionsParser::UnusedAssociatedFunctionsParser()
    : RustWarningParser({
          R"(warning:\s*associated functions `([^`]+)` are never used)",
          R"(warning\[dead_code\]:\s*associated functions `([^`]+)` are never used)",
          R"(warning:\s*associated function `([^`]+)` is never used)",
          R"(warning:\s*`([^`]+)` is never used)",
          R"(warning:\s*associated functions `([^`]+)`, `([^`]+)`, and `([^`]+)` are never used)",
          R"((?i)warning(?:\[dead_code\])?:\s*associated functions?\s+(.+?)\s+are never used)",
      }) {}

std::optional<CodeIssue> UnusedAssociatedFunctionsParser::parse(std::string_view line,
                                                                std::optional<std::string_view> context) const {
  static constexpr DeadMemberKind kind{
      "unused_associated_functions",
      "Associated function",
      "function_names",
      "Consider removing unused function(s): ",
      "Consider removing the unused associated functions or add #[allow(dead_code)] attribute",
      "remove this function",
      "Remove the unused associated function",
      "Prefix the function name with underscore to suppress the warning",
  };
  return parse_dead_members(kind, patterns_, file_extractor_, line, context);
}

}  // namespace halvo::admin::code_quality
