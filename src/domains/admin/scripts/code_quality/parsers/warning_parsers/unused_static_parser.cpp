/*
 * Recognises Rust warnings about statics that are never used. The constructor supplies the
 * wordings, parse the hint rules and the labels, and parse_dead_item combines them with the line
 * and its context.
 */
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/dead_item_steps.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::admin::code_quality {

// "static variable `X`" needs its own pattern, since the first one expects the backtick right
// after "static". The pattern without a keyword fits any bare name, so it does not show that the
// item is a static.
UnusedStaticParser::UnusedStaticParser()
    : RustWarningParser({
          R"(warning:\s*static `([^`]+)` is never used)",
          R"(warning\[dead_code\]:\s*static `([^`]+)` is never used)",
          R"(warning:\s*`([^`]+)` is never used)",
          R"(warning:\s*static variable `([^`]+)` is never used)",
      }) {}

std::optional<CodeIssue> UnusedStaticParser::parse(std::string_view line,
                                                   std::optional<std::string_view> context) const {
  // Built on the first call and shared by later ones.
  static const std::vector<HintRule> rules = {
      fixed_hint("note:", "dead_code", "Consider removing the unused static or add #[allow(dead_code)] attribute"),
      fixed_hint("help:", "remove this static", "Remove the unused static"),
      fixed_hint("help:", "prefix with underscore", "Prefix the static name with underscore to suppress the warning"),
  };
  static constexpr DeadItemKind kind{"unused_static", "static", "Static is never used", "static_name", "="};
  return parse_dead_item(kind, rules, patterns_, file_extractor_, line, context);
}

}  // namespace halvo::admin::code_quality
