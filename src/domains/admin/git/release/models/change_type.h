#pragma once
// The kind of a change in a changelog: its JSON name ("Feature"), the short
// type word written into commit subjects and changelog lines ("feat").
#include <array>
#include <optional>
#include <string_view>

#include "support/json/json.h"

namespace halvo::release {

enum class ChangeType { Feature, Fix, Breaking, Docs, Style, Refactor, Test, Chore, Perf, Ci, Build };

inline constexpr std::array<ChangeType, 11> kAllChangeTypes{
    ChangeType::Feature, ChangeType::Fix,   ChangeType::Breaking, ChangeType::Docs,
    ChangeType::Style,   ChangeType::Refactor, ChangeType::Test,  ChangeType::Chore,
    ChangeType::Perf,    ChangeType::Ci,    ChangeType::Build};

// "feat", "fix", "BREAKING", "docs", "style", "refactor", "test", "chore", "perf", "ci", "build".
std::string_view short_word(ChangeType type);

// The type of an exact short word, "BREAKING" excepted (the prompts and the
// change-type word list do not offer it).
std::optional<ChangeType> from_short_word(std::string_view word);

// The `commit_type` of a chat model's commit analysis: the short words of the
// prompt ("feat" ... "build", exact case; "BREAKING" is not offered there) and
// the JSON names ("Feature", also {"Feature": null}). Anything else fails with
// the enum reader's text.
Result<ChangeType> read_commit_type(const json::Value& value);

}  // namespace halvo::release

template <>
struct halvo::json::EnumNames<halvo::release::ChangeType> {
  using C = halvo::release::ChangeType;
  static constexpr std::array<std::pair<C, std::string_view>, 11> values{{
      {C::Feature, "Feature"},
      {C::Fix, "Fix"},
      {C::Breaking, "Breaking"},
      {C::Docs, "Docs"},
      {C::Style, "Style"},
      {C::Refactor, "Refactor"},
      {C::Test, "Test"},
      {C::Chore, "Chore"},
      {C::Perf, "Perf"},
      {C::Ci, "Ci"},
      {C::Build, "Build"},
  }};
};
