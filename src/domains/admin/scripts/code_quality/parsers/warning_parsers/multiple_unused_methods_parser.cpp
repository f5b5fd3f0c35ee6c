#include "domains/admin/scripts/code_quality/parsers/warning_parsers/multiple_unused_steps.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::admin::code_quality {

MultipleUnusedMethodsParser::MultipleUnusedMethodsParser()
    : RustWarningParser({
          R"(warning:\s*multiple methods are never used)",
          R"(warning\[dead_code\]:\s*multiple methods are never used)",
          R"(warning:\s*methods are never used)",
          R"(warning:\s*multiple functions are never used)",
      }) {}

std::optional<CodeIssue> MultipleUnusedMethodsParser::parse(std::string_view line,
                                                            std::optional<std::string_view> context) const {
  static const std::vector<HintRule> rules = {
      fixed_hint("note:", "dead_code", "Consider removing the unused methods or add #[allow(dead_code)] attribute"),
      fixed_hint("help:", "remove this method", "Remove the unused method"),
      fixed_hint("help:", "prefix with underscore", "Prefix the method name with underscore to suppress the warning"),
  };
  static constexpr MultipleUnusedKind kind{"multiple_unused_methods", "Multiple methods are never used",
                                           "method_names"};
  return parse_multiple_unused(kind, rules, patterns_, file_extractor_, line, context);
}

}  // namespace halvo::admin::code_quality
