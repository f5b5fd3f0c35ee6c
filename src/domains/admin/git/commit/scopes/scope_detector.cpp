/*
 * Compiles a scope rule set into matchers and scores a list of changed paths against them.
 * new_scope_detector turns each definition's patterns into the compiled entries that
 * detect_commit_scope walks. Detection sums scores per scope name, adds two built-in rules,
 * divides by the common total to rank the candidates, and last fits the winner to the policy.
 * Detection does not change the detector, so one instance can serve several file lists.
 */
#include "domains/admin/git/commit/scopes/scope_detector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "support/result.h"
#include "support/text/text.h"

namespace halvo::commit {
namespace {

// Spelt as UTF-8 bytes, so the match does not depend on the encoding the source is read in.
constexpr std::string_view kArrow = "\xE2\x86\x92";  // →

using text::contains;

// A mark counts anywhere in the path, folders included: src/format/a.cpp is a formatting file.
bool is_formatting_file(std::string_view path) {
  constexpr std::array<std::string_view, 5> marks{".prettierrc", ".eslintrc", "stylelint", "format", "lint"};
  return std::any_of(marks.begin(), marks.end(), [&](auto m) { return contains(path, m); });
}

// The whole list is searched for an exact entry before the first entry that contains the primary,
// or is contained in it, is taken. With docs and git allowed, git-commit becomes git; without a
// match the answer is general.
std::string allowed_primary(const std::string& primary, const std::vector<std::string>& only_allow) {
  for (const auto& entry : only_allow)
    if (entry == primary) return primary;
  for (const auto& entry : only_allow)
    if (contains(entry, primary) || contains(primary, entry)) return entry;
  return "general";
}

}  // namespace

Result<ScopeDetector> new_scope_detector(const ScopeConfig& config) {
  ScopeDetector d;
  for (const auto& [name, def] : config.scopes) {
    ScopeDetector::Compiled c;
    c.name = name;
    c.definition = def;
    // Patterns are compiled singly as well as in the set below: the set answers whether a path
    // matches, the single globs which pattern did.
    for (const auto& p : def.globs) {
      HALVO_ASSIGN_OR_RETURN(auto g, glob::Glob::compile(p));
      c.globs.push_back(std::move(g));
    }
    if (def.excludes) {
      HALVO_ASSIGN_OR_RETURN(auto ex, glob::GlobSet::build(*def.excludes));
      c.excludes = std::move(ex);
    }
    HALVO_ASSIGN_OR_RETURN(auto set, glob::GlobSet::build(def.globs));
    c.glob_set = std::move(set);
    if (def.regex) {
      c.regexes.emplace();
      for (const auto& expr : *def.regex) {
        HALVO_ASSIGN_OR_RETURN(auto re, regex::Regex::compile(expr));
        c.regexes->push_back(std::move(re));
      }
    }
    d.scopes_.push_back(std::move(c));
  }
  d.rules_ = config;
  return d;
}

Result<ScopeDetection> detect_commit_scope(const ScopeDetector& detector, const std::vector<std::string>& files) {
  ScopeDetection out;
  std::unordered_map<std::string, double> scores;
  double total = 0;

  for (const auto& s : detector.scopes()) {
    std::vector<RuleHit> hits;
    double sum = 0;
    const double weight = s.definition.weight;
    for (const auto& path : files) {
      if (s.excludes.is_match(path)) continue;  // excluded from this scope
      bool by_glob = s.glob_set.is_match(path);
      // Globs count the weight once however many match, and each matching regex adds it again:
      // weight 10 with a glob hit and two regexes scores 30.
      double score = by_glob ? weight : 0;
      const regex::Regex* first_regex = nullptr;
      if (s.regexes)
        for (const auto& re : *s.regexes)
          if (re.is_match(path)) {
            score += weight;
            if (!first_regex) first_regex = &re;
          }
      if (!(score > 0)) continue;
      // The minimum is held against this path's score, not a probability: with weight 3 and
      // minimum 5, a glob hit alone (3) is dropped, a glob plus one regex (6) stays.
      if (s.definition.min_confidence && !(score >= *s.definition.min_confidence)) continue;
      std::string rule = "unknown";
      if (by_glob) {
        for (const auto& g : s.globs)
          if (g.is_match(path)) {
            rule = "glob: " + g.pattern();
            break;
          }
      }
      if (rule == "unknown" && first_regex) rule = "regex: " + first_regex->pattern();
      hits.push_back({path, std::move(rule), RuleKind::Glob, s.definition.weight});
      sum += score;
    }
    if (sum > 0) {
      scores[s.name] = sum;
      out.reasons[s.name] = std::move(hits);
      total += sum;
    }
  }

  // One renamed path is enough and further ones add nothing, as the score is fixed.
  if (std::any_of(files.begin(), files.end(), [](const std::string& p) { return contains(p, kArrow) || contains(p, "->"); })) {
    scores["refactor"] = 2.0;
    out.reasons["refactor"] = {{"rename/move operation", "git rename detection", RuleKind::Glob, 2}};
    total += 2.0;
  }
  if (std::all_of(files.begin(), files.end(), [](const std::string& p) { return is_formatting_file(p); })) {
    scores["style"] = 1.0;
    out.reasons["style"] = {{"formatting/lint changes", "formatting detection", RuleKind::Glob, 1}};
    total += 1.0;
  }

  for (const auto& [scope, score] : scores)
    out.candidates.push_back({scope, score, total > 0 ? score / total : 0.0});
  std::stable_sort(out.candidates.begin(), out.candidates.end(),
                   [](const ScopeCandidate& a, const ScopeCandidate& b) { return a.probability > b.probability; });

  if (out.candidates.empty()) {
    out.primary = "general";
  } else {
    out.confidence = out.candidates[0].probability;
    // Scores 6 and 2 give probabilities 0.75 and 0.25, so confidence 0.75, margin 0.5 and entropy
    // about 0.811 bits. A sole candidate has no rival, so its margin equals its confidence.
    out.margin = out.candidates.size() == 1 ? out.confidence : out.confidence - out.candidates[1].probability;
    for (const auto& c : out.candidates)
      if (c.probability > 0) out.entropy -= c.probability * std::log2(c.probability);
    out.primary = out.candidates[0].scope;
  }

  const auto& policy = detector.rules().policy;
  out.primary = allowed_primary(out.primary, policy.only_allow);
  // Runs after the mapping above and so compares the mapped name. Once the docs rule has fired,
  // the primary is build or general and the deps rule cannot match.
  auto exclusive_rule = [&](bool on, std::string_view scope) {
    if (!on || out.primary != scope || !has_code_files(files)) return;
    bool has_build = std::any_of(out.candidates.begin(), out.candidates.end(),
                                 [](const ScopeCandidate& c) { return c.scope == "build"; });
    out.primary = has_build ? "build" : "general";
  };
  exclusive_rule(policy.docs_only_if_exclusive, "docs");
  exclusive_rule(policy.deps_only_if_exclusive, "deps");
  out.total_score = total;
  return out;
}

bool has_code_files(const std::vector<std::string>& files) {
  constexpr std::array<std::string_view, 9> endings{".ts", ".tsx", ".js", ".jsx", ".rs", ".py", ".java", ".cpp", ".c"};
  return std::any_of(files.begin(), files.end(), [&](const std::string& p) {
    return std::any_of(endings.begin(), endings.end(), [&](auto e) { return std::string_view(p).ends_with(e); });
  });
}

}  // namespace halvo::commit

HALVO_JSON_RECORD_INSTANCE(halvo::commit::RuleHit);
HALVO_JSON_RECORD_INSTANCE(halvo::commit::ScopeCandidate);
HALVO_JSON_RECORD_INSTANCE(halvo::commit::ScopeDetection);
