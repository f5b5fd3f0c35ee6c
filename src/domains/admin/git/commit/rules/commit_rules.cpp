/*
 * Turns bullet points, file names and a commit type into commit message text by fixed rules. The
 * two guesses share one keyword search over ordered tables, while the message builders share one
 * join and one header format. The rule-based message builds its main wording first, then filters
 * other wordings against it.
 */
#include "domains/admin/git/commit/rules/commit_rules.h"

#include <algorithm>
#include <array>
#include <utility>

#include "support/text/text.h"

namespace halvo::commit {
namespace {

// A rule answers as soon as one of its keywords occurs. Keywords must be lower-case, because the
// searched text has been lowered.
struct KeywordRule {
  std::array<std::string_view, 3> keywords;  // empty entries are unused
  std::string_view answer;
};

// Order decides between rules: "Add test for parser" holds both add and test, and yields feat
// because that rule stands first.
constexpr std::array<KeywordRule, 5> kTypeRules{{
    {{"fix", "bug", "error"}, "fix"},
    {{"feat", "add", "new"}, "feat"},
    {{"docs", "readme", ""}, "docs"},
    {{"test", "", ""}, "test"},
    {{"refactor", "clean", ""}, "refactor"},
}};

// Order counts here too: docs/api/intro.md gives api, since api/ is tried before docs/.
constexpr std::array<KeywordRule, 4> kScopeRules{{
    {{"src/", "components/", ""}, "ui"},
    {{"api/", "backend/", ""}, "api"},
    {{"package.json", "cargo.toml", ""}, "deps"},
    {{"readme", "docs/", ""}, "docs"},
}};

template <std::size_t N>
std::string first_rule(const std::vector<std::string>& entries, const std::array<KeywordRule, N>& rules,
                       std::string_view fallback) {
  std::string joined;
  // The blank keeps a keyword from forming across two entries, as "ad" and "d" would form add.
  for (std::size_t i = 0; i < entries.size(); ++i) joined += (i ? " " : "") + entries[i];
  const std::string text = text::to_lower(joined);
  // An empty keyword would be found in every text, so without the check below the first rule with
  // an unused entry would answer for input that matches nothing.
  for (const auto& rule : rules)
    for (auto keyword : rule.keywords)
      if (!keyword.empty() && text.find(keyword) != std::string::npos) return std::string(rule.answer);
  return std::string(fallback);
}

}  // namespace

std::string join_points(const std::vector<std::string>& points) {
  std::string out;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i) out += ", ";
    out += points[i];
  }
  return out;
}

std::string join_bullet_points(const std::vector<std::string>& points, std::string_view commit_type) {
  return std::string(commit_type) + ": " + join_points(points);
}

std::string format_conventional_header(std::string_view type, const std::optional<std::string>& scope,
                                       std::string_view description) {
  std::string out(type);
  if (scope) out += "(" + *scope + ")";
  return out + ": " + std::string(description);
}

std::string detect_commit_type(const std::vector<std::string>& bullet_points) {
  return first_rule(bullet_points, kTypeRules, "chore");
}

std::string detect_scope(const std::vector<std::string>& changed_files) {
  return first_rule(changed_files, kScopeRules, "general");
}

CommitGenerationResponse generate_rule_based_message(const CommitGenerationRequest& request) {
  const std::string& type = request.commit_type;
  const std::string joined = join_points(request.bullet_points);
  CommitGenerationResponse out;
  out.message = format_conventional_header(type, request.scope, joined);
  // front() needs a non-empty list; without points this wording ends after the colon and blank.
  const std::string first = request.bullet_points.empty() ? std::string() : request.bullet_points.front();
  // Without a scope the first candidate equals the message; with one, the first and third are
  // equal. So at most two survive the loop. For feat with points a and b and no scope, the message
  // is "feat: a, b" and the alternatives are "feat: a" and "feat(general): a, b".
  const std::array<std::string, 3> candidates{
      type + ": " + joined, type + ": " + first,
      request.scope ? type + ": " + joined : type + "(general): " + joined};
  for (const auto& candidate : candidates) {
    if (candidate == out.message) continue;
    if (std::ranges::find(out.alternatives, candidate) != out.alternatives.end()) continue;
    out.alternatives.push_back(candidate);
  }
  return out;
}

}  // namespace halvo::commit

HALVO_JSON_RECORD_INSTANCE(halvo::commit::CommitGenerationRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::commit::CommitGenerationResponse);
