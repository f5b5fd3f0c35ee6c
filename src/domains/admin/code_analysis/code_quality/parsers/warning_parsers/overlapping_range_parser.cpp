/*
 * Turns a Rust warning about range patterns that share an endpoint into a CodeIssue. The line must
 * match one of the patterns; location, code and hints are then read from the context, or from the
 * line when there is no context. The quoted code is found by its look, not by the reported line
 * number, which serves only as a fallback.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::code_quality {

OverlappingRangeParser::OverlappingRangeParser()
    : RustWarningParser({
          R"(warning:\s*multiple patterns overlap on their endpoints)",
          R"(warning\[overlapping_range_endpoints\]:\s*multiple patterns overlap on their endpoints)",
          R"(warning:\s*patterns overlap on their endpoints)",
          R"(warning:\s*overlapping range endpoints)",
      }) {}

std::optional<CodeIssue> OverlappingRangeParser::parse(std::string_view line,
                                                       std::optional<std::string_view> context) const {
  if (!match_rule_b(patterns_, line)) return std::nullopt;
  const auto text = text_of(line, context);
  const auto loc = file_extractor_.extract_location(text);
  const auto code_line = remembered(text, "range line", [&]() -> std::optional<std::string> {
    // Takes the first line that looks like a range or a match arm, gutter included: "5 |
    // 0..=10 => 1," is kept whole apart from the outer blanks. A "=>" alone is enough.
    for (auto l : TextLines(text))
      if (contains(l, "..=") || contains(l, "=>")) return trimmed(l);
    return std::nullopt;
  });
  // The specific note stands first because a line stops at the first rule it fits. There is no
  // default here, so the suggestions may stay empty.
  static const std::vector<HintRule> rules = {
      fixed_hint("note: you likely meant to write mutually exclusive ranges", "",
                 "Write mutually exclusive ranges to avoid overlap"),
      fixed_hint("note:", "overlapping_range_endpoints", "Consider using non-overlapping range patterns"),
      fixed_hint("this range overlaps on", "", "Fix the overlapping range endpoints"),
  };
  auto suggestions = collect_hint_suggestions(text, rules);

  CodeIssue issue = full_location_issue("overlapping_range", "overlapping_range_endpoints", loc);
  issue.message = "Multiple patterns overlap on their endpoints";
  issue.suggestions = std::move(suggestions);
  issue.actual_code = code_line ? *code_line : number_or_unknown(loc);
  issue.metadata = json::Value::object();
  return issue;
}

}  // namespace halvo::code_quality
