#include "domains/admin/scripts/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::admin::code_quality {

UnusedStaticParser::UnusedStaticParser()
    : RustWarningParser({
          R"(warning:\s*static `([^`]+)` is never used)",
          R"(warning\[dead_code\]:\s*static `([^`]+)` is never used)",
          R"(warning:\s*`([^`]+)` is never used)",
          R"(warning:\s*static variable `([^`]+)` is never used)",
      }) {}

std::optional<CodeIssue> UnusedStaticParser::parse(std::string_view line,
                                                   std::optional<std::string_view> context) const {
  auto m = match_rule_a(patterns_, line);
  if (!m) return std::nullopt;
  const std::string name = m->get(1);
  const auto text = text_of(line, context);
  const auto loc = file_extractor_.extract_location(text);
  const auto code_line = first_line_with(text, "static", "=");
  static const std::vector<HintRule> rules = {
      fixed_hint("note:", "dead_code", "Consider removing the unused static or add #[allow(dead_code)] attribute"),
      fixed_hint("help:", "remove this static", "Remove the unused static"),
      fixed_hint("help:", "prefix with underscore", "Prefix the static name with underscore to suppress the warning"),
  };
  auto suggestions = collect_hint_suggestions(text, rules);
  sort_unique(suggestions);

  CodeIssue issue = full_location_issue("unused_static", "dead_code", loc);
  issue.message = "Static is never used";
  issue.suggestions = std::move(suggestions);
  issue.actual_code = code_line ? *code_line : number_or_unknown(loc);
  issue.metadata = json::Value{{"static_name", name}};
  return issue;
}

}  // namespace halvo::admin::code_quality
