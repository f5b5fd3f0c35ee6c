/*
 * Builds the fixed list of built-in commit types and holds the JSON instances of this model's two
 * records. The list is made afresh for each caller, so a caller may edit or extend its copy
 * without touching another's.
 */
#include "domains/admin/git/commit/models/commit_type.h"

namespace halvo::commit {

std::vector<CommitType> default_commit_types() {
  using C = CommitCategory;
  // Fills CommitType by position, with is_custom false and is_active true. The first four members
  // are all strings, so reordering them in the struct would still compile and put names where keys
  // belong.
  auto builtin = [](std::string key, std::string name, std::string emoji, std::string description, C category) {
    return CommitType{std::move(key), std::move(name), std::move(emoji), std::move(description), category, false, true};
  };
  // Several keys may share a category: ci falls under Build with build, and hotfix and revert
  // under Bugfix with fix.
  return {
      builtin("feat", "Feature", "\u2728", "Neue Funktionalität", C::Feature),
      builtin("fix", "Bugfix", "\U0001F41B", "Bugfix", C::Bugfix),
      builtin("docs", "Documentation", "\U0001F4DA", "Dokumentation", C::Documentation),
      builtin("style", "Style", "\U0001F484", "Code-Stil", C::Style),
      builtin("refactor", "Refactor", "\u267B\uFE0F", "Refactoring", C::Feature),
      builtin("perf", "Performance", "\u26A1", "Performance", C::Performance),
      builtin("test", "Test", "\u2705", "Tests", C::Testing),
      builtin("build", "Build", "\U0001F3D7\uFE0F", "Build-System", C::Build),
      builtin("ci", "CI/CD", "\U0001F477", "CI/CD", C::Build),
      builtin("chore", "Chore", "\U0001F527", "Wartung", C::Maintenance),
      builtin("security", "Security", "\U0001F512", "Sicherheit", C::Security),
      builtin("hotfix", "Hotfix", "\U0001F6A8", "Kritischer Bugfix", C::Bugfix),
      builtin("revert", "Revert", "\u23EA", "Änderung rückgängig machen", C::Bugfix),
      builtin("wip", "Work in Progress", "\U0001F6A7", "Arbeit in Bearbeitung", C::Feature),
  };
}

}  // namespace halvo::commit

HALVO_JSON_RECORD_INSTANCE(halvo::commit::CommitType);
HALVO_JSON_RECORD_INSTANCE(halvo::commit::AiCommitAnalysis);
