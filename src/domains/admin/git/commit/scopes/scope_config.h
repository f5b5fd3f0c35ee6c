#pragma once
// The scope rule set of the commit composer: named scopes with their path patterns and
// weights, the three bounds of a detection, and the policy that limits where a detection
// may end. Read from JSON (object or positional array form) and from YAML
// (scope_config_yaml.h); written as compact JSON in field order.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "support/json/json.h"

namespace halvo::commit {

struct ScopeDefinition {
  std::uint32_t weight = 0;
  std::vector<std::string> globs;
  std::optional<std::vector<std::string>> excludes;
  std::optional<std::vector<std::string>> aliases;
  std::optional<std::vector<std::string>> owners;
  std::optional<std::vector<std::string>> regex;
  std::optional<double> min_confidence;
  std::optional<bool> requires_all;
  bool operator==(const ScopeDefinition&) const = default;
};

struct ScopePolicy {
  std::vector<std::string> only_allow;
  bool docs_only_if_exclusive = false;
  bool deps_only_if_exclusive = false;
  bool operator==(const ScopePolicy&) const = default;
};

// The map has no order of its own; written forms list the scopes in its iteration order.
using ScopeMap = std::unordered_map<std::string, ScopeDefinition>;

struct ScopeConfig {
  std::uint32_t version = 0;
  bool allow_multi = false;
  double min_confidence = 0;
  double min_margin = 0;
  double max_entropy = 0;
  ScopeMap scopes;
  ScopePolicy policy;
  bool operator==(const ScopeConfig&) const = default;
};

// The built-in rule set (nine scopes), a fresh value on every call.
ScopeConfig default_commit_scope_config();

}  // namespace halvo::commit

HALVO_JSON_EXTERN_RECORD_OF(halvo::commit, ScopeDefinition,
                            HALVO_FIELDS(weight, globs, excludes, aliases, owners, regex, min_confidence,
                                         requires_all));

HALVO_JSON_EXTERN_RECORD_OF(halvo::commit, ScopePolicy,
                            HALVO_FIELDS(only_allow, docs_only_if_exclusive, deps_only_if_exclusive));

HALVO_JSON_EXTERN_RECORD_OF(halvo::commit, ScopeConfig,
                            HALVO_FIELDS(version, allow_multi, min_confidence, min_margin, max_entropy, scopes,
                                         policy));
