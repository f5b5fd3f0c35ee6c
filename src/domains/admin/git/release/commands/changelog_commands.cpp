#include "domains/admin/git/release/commands/changelog_commands.h"

#include <array>
#include <utility>

#include "domains/admin/git/release/models/release_records.h"
#include "domains/admin/git/release/services/changelog_service.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/outside/outside.h"
#include "support/result.h"

namespace halvo::release {

namespace {

std::string_view title_of(ChangeType type) {
  static constexpr std::array<std::string_view, 11> kTitles{
      "Features", "Bug Fixes", "Breaking Changes",         "Documentation",          "Styles", "Code Refactoring",
      "Tests",    "Chores",    "Performance Improvements", "Continuous Integration", "Build System"};
  return kTitles[static_cast<std::size_t>(type)];
}

}  // namespace

Result<std::string> parse_change_type(std::string word) {
  // The exact words of the list; every other word is a chore.
  return shell::answer_envelope_ok(from_short_word(word).value_or(ChangeType::Chore));
}

Result<std::string> get_change_type_title(ChangeType type) {
  return shell::answer_envelope_ok(std::string(title_of(type)));
}

// The commit texts are not read: each entry carries the front end's
// placeholder values and the text as its message.
Result<std::string> parse_commits_to_changes(std::vector<std::string> commits) {
  std::vector<ChangeEntry> entries;
  for (auto& message : commits)
    entries.push_back({"abc123", std::move(message), ChangeType::Chore, std::nullopt, "Change", "Developer", "2024-01-01"});
  return shell::answer_envelope_ok(std::move(entries));
}

Result<std::string> generate_version_changelog(std::string version, std::vector<ChangeEntry> /*changes*/) {
  return shell::answer_envelope_ok("## [" + version + "] - 2024-01-01\n\n");
}

Result<std::string> generate_changelog(const Outside& outside, std::optional<std::string> from,
                                       std::optional<std::string> to) {
  return shell::answer_envelope(render_changelog(outside, from, to));
}

// Acknowledges only: CHANGELOG.md is written by the release run.
Result<std::string> update_changelog_file_command(std::string /*changelog*/) {
  return shell::answer_envelope_done();
}

}  // namespace halvo::release
