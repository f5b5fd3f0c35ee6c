#include "domains/admin/scripts/code_quality/parsers/warning_parsers/never_used_steps.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::admin::code_quality {

ConstantNeverUsedParser::ConstantNeverUsedParser()
    : RustWarningParser({
          R"(warning:\s*constant `([^`]+)` is never used)",
          R"(warning\[dead_code\]:\s*constant `([^`]+)` is never used)",
          R"(warning:\s*constant `([^`]+)` is never called)",
          R"(warning\[dead_code\]:\s*constant `([^`]+)` is never called)",
      }) {}

std::optional<CodeIssue> ConstantNeverUsedParser::parse(std::string_view line,
                                                        std::optional<std::string_view> context) const {
  static const std::vector<HintRule> rules = {
      fixed_hint("note:", "dead_code", "Consider removing the unused constant or add #[allow(dead_code)] attribute"),
      fixed_hint("help:", "remove this constant", "Remove the unused constant"),
      fixed_hint("help:", "prefix with underscore",
                 "Prefix the constant name with underscore to suppress the warning"),
  };
  static constexpr NeverUsedKind kind{"constant_never_used", "const", "Constant", "constant_name"};
  return parse_never_used(kind, rules, patterns_, file_extractor_, line, context);
}

}  // namespace halvo::admin::code_quality
