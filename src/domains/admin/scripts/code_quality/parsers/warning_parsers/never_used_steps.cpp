#include "domains/admin/scripts/code_quality/parsers/warning_parsers/never_used_steps.h"

namespace halvo::admin::code_quality {

std::optional<CodeIssue> parse_never_used(const NeverUsedKind& kind, const std::vector<HintRule>& rules,
                                          const PatternList& patterns, const FileExtractor& extractor,
                                          std::string_view line, std::optional<std::string_view> context) {
  auto m = match_rule_a(patterns, line);
  if (!m) return std::nullopt;
  const std::string name = m->get(1);
  const auto text = text_of(line, context);
  const auto loc = extractor.extract_location(text);
  const auto source = find_source_line(text, loc.line, {kind.keyword});
  auto suggestions = collect_hint_suggestions(text, rules);

  CodeIssue issue = full_location_issue(kind.kind, "dead_code", loc);
  issue.message = std::string(kind.noun) + " `" + name + "` is never used";
  issue.suggestions = std::move(suggestions);
  issue.actual_code = source ? *source : number_or_unknown(loc);
  issue.metadata = json::Value{{std::string(kind.metadata_key), name}};
  return issue;
}

}  // namespace halvo::admin::code_quality
