#include "domains/admin/scripts/code_quality/parsers/warning_parsers/multiple_unused_steps.h"

#include "domains/admin/scripts/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::admin::code_quality {

std::optional<CodeIssue> parse_multiple_unused(const MultipleUnusedKind& kind, const std::vector<HintRule>& rules,
                                               const PatternList& patterns,
                                               const FileExtractor& extractor, std::string_view line,
                                               std::optional<std::string_view> context) {
  if (!match_rule_b(patterns, line)) return std::nullopt;
  const auto text = text_of(line, context);
  const auto loc = extractor.extract_location(text);
  const auto code_line = find_first_fn_line(text);
  const auto names = collect_pub_fn_names(text);
  auto suggestions = collect_hint_suggestions(text, rules);

  CodeIssue issue = full_location_issue(kind.kind, "dead_code", loc);
  issue.message = std::string(kind.message);
  issue.suggestions = std::move(suggestions);
  issue.actual_code = code_line ? *code_line : number_or_unknown(loc);
  issue.metadata = json::Value{{std::string(kind.metadata_key), names}};
  return issue;
}

}  // namespace halvo::admin::code_quality
