#include "domains/admin/scripts/code_quality/parsers/warning_parsers/dead_member_steps.h"

#include "domains/admin/scripts/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::admin::code_quality {

std::optional<CodeIssue> parse_dead_members(const DeadMemberKind& kind, const PatternList& patterns,
                                            const FileExtractor& extractor, std::string_view line,
                                            std::optional<std::string_view> context) {
  auto m = match_rule_b(patterns, line);
  if (!m) return std::nullopt;
  std::vector<std::string> names;
  std::string joined;
  if (m->match.size() > 2) {  // one group per name
    for (std::size_t g = 1; g < m->match.size(); ++g) names.push_back(m->match.get(g));
    joined = join(names, ", ");
  } else {
    const std::string captured = m->match.get(1);
    names = backticked_names(captured);
    joined = names.empty() ? captured : join(names, ", ");
  }

  const auto text = text_of(line, context);
  const auto loc = extractor.extract_location(text);
  const auto code_line = find_first_fn_line(text);

  std::vector<std::string> suggestions;
  if (!text.empty()) {
    const std::vector<HintRule> rules = {
        fixed_hint("note:", "dead_code", kind.note_text),
        fixed_hint("help:", kind.remove_marker, kind.remove_text),
        fixed_hint("help:", "prefix with underscore", kind.prefix_text),
    };
    suggestions = collect_hint_suggestions(text, rules);
    if (!joined.empty()) suggestions.push_back(std::string(kind.name_suggestion) + joined);
  }

  CodeIssue issue = full_location_issue(kind.kind, "dead_code", loc);
  issue.message = std::string(kind.noun) + (names.size() >= 2 ? "s" : "") + " are never used: " + joined;
  issue.suggestions = std::move(suggestions);
  issue.actual_code = code_line ? *code_line : number_or_unknown(loc);
  json::Value meta = json::Value::object();
  if (!names.empty())
    meta[std::string(kind.metadata_key)] = names;
  else
    meta[std::string(kind.metadata_key)] = joined;
  issue.metadata = std::move(meta);
  return issue;
}

}  // namespace halvo::admin::code_quality
