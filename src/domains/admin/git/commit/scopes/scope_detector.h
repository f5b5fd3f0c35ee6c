#pragma once
// The scope detector: scores a commit's changed paths against the scopes of a rule set
// (glob set and regular expressions per scope, a scope's `excludes` taking paths out of
// it), adds the fixed `refactor` (renames) and `style` (formatting-only) rules, ranks the
// candidates by probability and maps the best one through the policy to the primary scope.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "domains/admin/git/commit/scopes/scope_config.h"
#include "support/glob.h"
#include "support/json/json.h"
#include "support/regex.h"
#include "support/result.h"

namespace halvo::commit {

enum class RuleKind { Glob, Regex, Exclude };

struct RuleHit {
  std::string file;
  std::string rule;
  RuleKind kind = RuleKind::Glob;
  std::uint32_t weight = 0;
};

struct ScopeCandidate {
  std::string scope;
  double score = 0;
  double probability = 0;
};

struct ScopeDetection {
  std::string primary;
  std::vector<ScopeCandidate> candidates;
  double confidence = 0;
  double margin = 0;
  double entropy = 0;
  std::unordered_map<std::string, std::vector<RuleHit>> reasons;
  double total_score = 0;
};

class ScopeDetector {
 public:
  struct Compiled {
    std::string name;
    ScopeDefinition definition;
    glob::GlobSet glob_set;
    std::vector<glob::Glob> globs;  // each pattern of `globs` alone, to name the rule
    glob::GlobSet excludes;
    std::optional<std::vector<regex::Regex>> regexes;
  };
  const ScopeConfig& rules() const { return rules_; }
  const std::vector<Compiled>& scopes() const { return scopes_; }

 private:
  friend Result<ScopeDetector> new_scope_detector(const ScopeConfig& config);
  ScopeConfig rules_;
  std::vector<Compiled> scopes_;
};

// Compiles every scope's patterns (scopes in the map's order); the first bad pattern is the error.
Result<ScopeDetector> new_scope_detector(const ScopeConfig& config);
Result<ScopeDetection> detect_commit_scope(const ScopeDetector& detector, const std::vector<std::string>& files);
// True when a path ends with .ts .tsx .js .jsx .rs .py .java .cpp or .c (case-sensitive).
bool has_code_files(const std::vector<std::string>& files);

}  // namespace halvo::commit

template <>
struct halvo::json::EnumNames<halvo::commit::RuleKind> {
  using K = halvo::commit::RuleKind;
  static constexpr std::array<std::pair<K, std::string_view>, 3> values{
      {{K::Glob, "Glob"}, {K::Regex, "Regex"}, {K::Exclude, "Exclude"}}};
};

HALVO_JSON_EXTERN_RECORD_OF(halvo::commit, RuleHit, HALVO_FIELDS(file, rule, kind, weight));

HALVO_JSON_EXTERN_RECORD_OF(halvo::commit, ScopeCandidate, HALVO_FIELDS(scope, score, probability));

HALVO_JSON_EXTERN_RECORD_OF(halvo::commit, ScopeDetection,
                            HALVO_FIELDS(primary, candidates, confidence, margin, entropy, reasons, total_score));
