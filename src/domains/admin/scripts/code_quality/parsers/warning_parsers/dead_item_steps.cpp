#include "domains/admin/scripts/code_quality/parsers/warning_parsers/dead_item_steps.h"

namespace halvo::admin::code_quality {

std::optional<CodeIssue> parse_dead_item(const DeadItemKind& kind, const std::vector<HintRule>& rules,
                                         const PatternList& patterns, const FileExtractor& extractor,
                                         std::string_view line, std::optional<std::string_view> context) {
  auto m = match_rule_a(patterns, line);
  if (!m) return std::nullopt;
  const std::string name = m->get(1);
  const auto text = text_of(line, context);
  const auto loc = extractor.extract_location(text);
  const auto code_line = first_line_with(text, kind.keyword, kind.also);
  auto suggestions = collect_hint_suggestions(text, rules);

  CodeIssue issue = full_location_issue(kind.kind, "dead_code", loc);
  issue.message = std::string(kind.message);
  issue.suggestions = std::move(suggestions);
  issue.actual_code = code_line ? *code_line : number_or_unknown(loc);
  issue.metadata = json::Value{{std::string(kind.metadata_key), name}};
  return issue;
}

}  // namespace halvo::admin::code_quality
