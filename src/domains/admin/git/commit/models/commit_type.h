#pragma once
// One conventional commit type (the word in front of a commit subject), its
// category, and the fourteen built-in types every catalogue starts with.
//
// JSON forms: records in field order (the custom-types file, pretty; the list
// answers, compact); as a generic value (to_value) the keys stand in byte
// order, as the editing commands answer them. A category is read from its
// name ("Feature", exact case) or from {"Feature": null}.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json/json.h"

namespace halvo::commit {

enum class CommitCategory {
  Feature,
  Bugfix,
  Documentation,
  Style,
  Performance,
  Testing,
  Build,
  Maintenance,
  Security,
  Custom,
};

struct CommitType {
  std::string key;
  std::string name;
  std::string emoji;
  std::string description;
  CommitCategory category = CommitCategory::Custom;
  bool is_custom = false;
  bool is_active = true;

  bool operator==(const CommitType&) const = default;
};

// The built-in types, in catalogue order ("feat" first, "wip" last), a fresh list per call.
std::vector<CommitType> default_commit_types();

// A chat model's analysis of a change, as the commit-message assistance reads it.
struct AiCommitAnalysis {
  std::string commit_type;
  std::optional<std::string> scope;
  std::string description;
  bool breaking_change = false;
  std::optional<std::string> breaking_description;
  float confidence = 0;
  std::vector<std::string> suggestions;
  std::string reasoning;

  bool operator==(const AiCommitAnalysis&) const = default;
};

}  // namespace halvo::commit

template <>
struct halvo::json::EnumNames<halvo::commit::CommitCategory> {
  using C = halvo::commit::CommitCategory;
  static constexpr std::array<std::pair<C, std::string_view>, 10> values{{
      {C::Feature, "Feature"},
      {C::Bugfix, "Bugfix"},
      {C::Documentation, "Documentation"},
      {C::Style, "Style"},
      {C::Performance, "Performance"},
      {C::Testing, "Testing"},
      {C::Build, "Build"},
      {C::Maintenance, "Maintenance"},
      {C::Security, "Security"},
      {C::Custom, "Custom"},
  }};
};

HALVO_JSON_EXTERN_RECORD_OF(halvo::commit, CommitType,
                            HALVO_FIELDS(key, name, emoji, description, category, is_custom, is_active));

HALVO_JSON_EXTERN_RECORD_OF(halvo::commit, AiCommitAnalysis,
                            HALVO_FIELDS(commit_type, scope, description, breaking_change, breaking_description,
                                         confidence, suggestions, reasoning));
