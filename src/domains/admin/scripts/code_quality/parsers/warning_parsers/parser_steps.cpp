#include "domains/admin/scripts/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/block_scope.h"

#include <algorithm>

#include "support/text/text.h"
#include "support/uuid.h"

namespace halvo::admin::code_quality {

std::string trimmed(std::string_view text) { return std::string(text::trim(text)); }

PatternList compile_all(std::initializer_list<std::string_view> patterns) {
  std::vector<regex::Regex> list;
  list.reserve(patterns.size());
  std::string any;
  for (auto p : patterns) {
    list.push_back(regex::Regex::must(p));
    if (!any.empty()) any += '|';
    any += "(?:" + std::string(p) + ")";  // inline flags stay inside their group
  }
  return PatternList{std::move(list), regex::Regex::must(any)};
}

std::optional<regex::Match> match_rule_a(const PatternList& patterns, std::string_view line) {
  if (!patterns.any.is_match(line)) return std::nullopt;
  for (const auto& p : patterns.list) {
    auto m = p.find(line);
    if (m && m->has(1)) return m;
  }
  return std::nullopt;
}

std::optional<RuleBMatch> match_rule_b(const PatternList& patterns, std::string_view line) {
  if (!patterns.any.is_match(line)) return std::nullopt;
  for (std::size_t i = 0; i < patterns.list.size(); ++i) {
    if (auto m = patterns.list[i].find(line)) return RuleBMatch{i, std::move(*m)};
  }
  return std::nullopt;
}

std::vector<std::string> backticked_names(std::string_view captured) {
  static const auto pattern = regex::Regex::must("`([^`]+)`");
  std::vector<std::string> out;
  for (const auto& m : pattern.find_all(captured)) {
    std::string_view whole = m.str();
    out.emplace_back(whole.substr(1, whole.size() - 2));
  }
  return out;
}

std::optional<std::string> find_source_line(std::string_view text, std::optional<std::uint32_t> n,
                                            const std::vector<std::string_view>& keywords) {
  if (text.empty() || !n) return std::nullopt;
  const TextLines lines(text);
  // First the gutter form "^\s*N\s*\|\s*(.+)$", then any line holding a bar, one of the
  // keywords and the number.
  if (auto at = gutter_line(text, *n, true)) {
    auto line = lines[*at];
    return trimmed(line.substr(line.find('|') + 1));
  }
  std::string key = "barred|";
  for (auto k : keywords) key.append(k).append("|");
  const auto candidates = lines_where(text, key, [&](std::string_view line) {
    if (line.find('|') == std::string_view::npos) return false;
    if (keywords.empty()) return true;
    for (auto k : keywords)
      if (contains(line, k)) return true;
    return false;
  });
  const std::string number = std::to_string(*n);
  for (auto i : *candidates) {
    auto line = lines[i];
    if (contains(line, number)) return trimmed(line.substr(line.find('|') + 1));
  }
  return std::nullopt;
}

std::optional<std::string> find_numbered_line(std::string_view text, std::optional<std::uint32_t> n) {
  if (text.empty() || !n) return std::nullopt;
  if (auto at = gutter_line(text, *n)) return trimmed(TextLines(text)[*at]);
  return std::nullopt;
}

std::optional<std::string> first_line_with(std::string_view text, std::string_view a, std::string_view b) {
  const std::string key = "with|" + std::to_string(a.size()) + "|" + std::string(a) + "|" + std::string(b);
  auto at = first_line_where(text, key, [&](std::string_view line) {
    return contains(line, a) && (b.empty() || contains(line, b));
  });
  if (!at) return std::nullopt;
  return trimmed(TextLines(text)[*at]);
}

HintRule fixed_hint(std::string_view first, std::string_view second, std::string_view text) {
  return HintRule{first, second, [text](std::string_view) { return std::optional<std::string>(std::string(text)); },
                  text};
}

std::vector<std::string> collect_hint_suggestions(std::string_view text, const std::vector<HintRule>& rules) {
  // A rule list is either kept for good (its place names it) or made of fixed hints only
  // (its texts name it), so place and texts together name what the rules give.
  std::string key = "hints|" + std::to_string(reinterpret_cast<std::uintptr_t>(&rules));
  for (const auto& r : rules) key.append("|").append(r.first).append("|").append(r.second).append("|").append(r.fixed_text);
  return remembered_list(text, key, [&]() {
    std::vector<std::string> out;
    if (text.empty()) return out;
    for (auto line : TextLines(text)) {
      for (const auto& rule : rules) {
        if (!contains(line, rule.first) || (!rule.second.empty() && !contains(line, rule.second))) continue;
        if (auto s = rule.make(line)) out.push_back(std::move(*s));
        break;
      }
    }
    sort_unique(out);
    return out;
  });
}

void sort_unique(std::vector<std::string>& list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

std::string number_or_unknown(const FileLocation& loc) {
  return loc.line ? std::to_string(*loc.line) : std::string("unknown");
}

void fill_location(CodeIssue& issue, const FileLocation& loc) {
  issue.file = loc.file;
  issue.line_number = loc.line;
  issue.line = loc.line;
  issue.column = loc.column;
  issue.full_path = loc.full_path;
  if (loc.full_path) issue.directory = directory_of(*loc.full_path);
  issue.file_extension = file_extension_of(loc.file);
  issue.location = format_location(loc);
}

CodeIssue full_location_issue(std::string_view kind, std::string_view lint, const FileLocation& loc) {
  CodeIssue issue;
  issue.id = new_issue_id();
  issue.issue_type = std::string(kind);
  issue.category = std::string(kind);
  issue.code = std::string(lint);
  issue.rule = std::string(lint);
  issue.severity = CodeIssueSeverity::Warning;
  fill_location(issue, loc);
  issue.raw_line = number_or_unknown(loc);
  return issue;
}

std::string new_issue_id() { return uuid::new_v4().to_string(); }

}  // namespace halvo::admin::code_quality
