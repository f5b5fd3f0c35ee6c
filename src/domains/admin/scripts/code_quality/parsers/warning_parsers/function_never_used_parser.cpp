#include "domains/admin/scripts/code_quality/parsers/warning_parsers/never_used_steps.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::admin::code_quality {

FunctionNeverUsedParser::FunctionNeverUsedParser()
    : RustWarningParser({
          R"(warning:\s*function `([^`]+)` is never used)",
          R"(warning\[dead_code\]:\s*function `([^`]+)` is never used)",
          R"(warning:\s*function `([^`]+)` is never called)",
          R"(warning\[dead_code\]:\s*function `([^`]+)` is never called)",
      }) {}

std::optional<CodeIssue> FunctionNeverUsedParser::parse(std::string_view line,
                                                        std::optional<std::string_view> context) const {
  static const std::vector<HintRule> rules = {
      fixed_hint("note:", "dead_code", "Consider removing the unused function or add #[allow(dead_code)] attribute"),
      fixed_hint("help:", "remove this function", "Remove the unused function"),
      fixed_hint("help:", "prefix with underscore",
                 "Prefix the function name with underscore to suppress the warning"),
  };
  static constexpr NeverUsedKind kind{"function_never_used", "fn", "Function", "function_name"};
  return parse_never_used(kind, rules, patterns_, file_extractor_, line, context);
}

}  // namespace halvo::admin::code_quality
