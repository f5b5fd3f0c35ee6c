/*
 * Matches the subject against one pattern and copies its parts into a changelog entry. The entry
 * is first filled as a chore with the full subject as its description, so a subject that does not
 * match is returned in that form.
 */
#include "domains/admin/git/release/services/commit_parser.h"

#include <array>
#include <utility>

#include "support/regex.h"
#include "support/result.h"
#include "support/text/text.h"

namespace halvo::release {

namespace {

// Compares in lower case, so "Feat" and "feat" are the same; a word not in the table gives Chore.
ChangeType type_of_word(std::string_view word) {
  using C = ChangeType;
  static constexpr std::array<std::pair<std::string_view, C>, 15> kWords{{
      {"feat", C::Feature},   {"feature", C::Feature}, {"fix", C::Fix},      {"bugfix", C::Fix},
      {"breaking", C::Breaking}, {"docs", C::Docs},    {"documentation", C::Docs}, {"style", C::Style},
      {"refactor", C::Refactor}, {"test", C::Test},    {"tests", C::Test},   {"perf", C::Perf},
      {"performance", C::Perf}, {"ci", C::Ci},         {"build", C::Build},
  }};
  const auto lower = text::to_lower(word);
  for (const auto& [w, type] : kWords)
    if (w == lower) return type;
  return C::Chore;
}

}  // namespace

Result<ChangeEntry> parse_conventional_commit(std::string_view subject, const CommitInfo& commit) {
  // Compiled once: a changelog parses every commit of the history.
  static const auto pattern = regex::Regex::compile(R"(^(\w+)(?:\(([^)]+)\))?:\s*(.+)$)");
  // The compiled pattern is kept as a result, so a compile error would be returned on every call.
  HALVO_TRY(pattern);
  ChangeEntry entry{commit.hash, commit.message, ChangeType::Chore, std::nullopt, std::string(subject),
                    commit.author, commit.date};
  auto m = pattern->find(subject);
  if (!m) return entry;
  entry.change_type = type_of_word(*m->group(1));
  // Overrides the type word: "fix: new format, BREAKING CHANGE" becomes Breaking, not Fix.
  if (text::contains(subject, "BREAKING CHANGE")) entry.change_type = ChangeType::Breaking;
  if (auto scope = m->group(2)) entry.scope = std::string(*scope);
  entry.description = m->get(3);
  return entry;
}

}  // namespace halvo::release
