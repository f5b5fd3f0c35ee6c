/*
 * Maps change types to their short words by table lookup and back by a linear search, with the
 * JSON enum reader as the fallback for commit types.
 */
#include "domains/admin/git/release/models/change_type.h"

namespace halvo::release {

namespace {
// Indexed by the enum's numeric value, so the order must follow ChangeType: Perf is 8 and finds
// "perf".
constexpr std::array<std::string_view, 11> kWords{"feat", "fix",  "BREAKING", "docs", "style", "refactor",
                                                  "test", "chore", "perf",    "ci",   "build"};
}

std::string_view short_word(ChangeType type) { return kWords[static_cast<std::size_t>(type)]; }

std::optional<ChangeType> from_short_word(std::string_view word) {
  for (auto type : kAllChangeTypes)
    if (type != ChangeType::Breaking && short_word(type) == word) return type;
  return std::nullopt;
}

Result<ChangeType> read_commit_type(const json::Value& value) {
  if (value.is_string())
    if (auto type = from_short_word(value.get_ref<const std::string&>())) return *type;
  return json::from_value<ChangeType>(value);
}

}  // namespace halvo::release
