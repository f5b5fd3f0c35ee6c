/*
 * Answers the changelog calls of the release flow: mapping commit words to change types and
 * titles, turning commit texts into entries, and producing changelog text. Handlers read their
 * arguments from the call first, and a missing or unreadable one ends the call before an envelope
 * is built. Only generate_changelog hands its work to a service that can fail; the others compute
 * their answer in place.
 */
#include "domains/admin/scripts/git/release/commands/changelog_commands.h"

#include <array>
#include <utility>

#include "domains/admin/scripts/git/release/models/release_records.h"
#include "domains/admin/scripts/git/release/services/changelog_service.h"
#include "domains/admin/scripts/git/release/subsystem.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::release {

namespace {

using shell::Call;

// The enum value is the index, so the titles must stand in the order of ChangeType's enumerators:
// value 0 gives "Features", value 1 "Bug Fixes". A new enumerator needs its title at the same
// position and a larger array, or the lookup reads the wrong title or past the end.
std::string_view title_of(ChangeType type) {
  static constexpr std::array<std::string_view, 11> kTitles{
      "Features", "Bug Fixes", "Breaking Changes",         "Documentation",          "Styles", "Code Refactoring",
      "Tests",    "Chores",    "Performance Improvements", "Continuous Integration", "Build System"};
  return kTitles[static_cast<std::size_t>(type)];
}

Result<std::string> parse_change_type(Call& call) {
  auto word = call.arg<std::string>("commitType");
  HALVO_TRY(word);
  // The exact words of the list; every other word is a chore.
  return shell::answer_envelope_ok(from_short_word(*word).value_or(ChangeType::Chore));
}

// The type arrives already decoded as the enum, so an unknown one fails in the argument read and
// never reaches the title table.
Result<std::string> get_change_type_title(Call& call) {
  auto type = call.arg<ChangeType>("changeType");
  HALVO_TRY(type);
  return shell::answer_envelope_ok(std::string(title_of(*type)));
}

// The commit texts are not read: each entry carries the front end's
// placeholder values and the text as its message.
Result<std::string> parse_commits_to_changes(Call& call) {
  auto commits = call.arg<std::vector<std::string>>("commits");
  HALVO_TRY(commits);
  std::vector<ChangeEntry> entries;
  // Entries keep the order and number of the texts. Each text is moved out, so the commits list
  // must not be read after this loop.
  for (auto& message : *commits)
    entries.push_back({"abc123", std::move(message), ChangeType::Chore, std::nullopt, "Change", "Developer", "2024-01-01"});
  return shell::answer_envelope_ok(std::move(entries));
}

Result<std::string> generate_version_changelog(Call& call) {
  auto version = call.arg<std::string>("version");
  HALVO_TRY(version);
  // The list is decoded although the text below holds just the heading, so a malformed list still
  // fails the call.
  auto changes = call.arg<std::vector<ChangeEntry>>("changes");
  HALVO_TRY(changes);
  // Version "1.2.0" gives "## [1.2.0] - 2024-01-01" and an empty line.
  return shell::answer_envelope_ok("## [" + *version + "] - 2024-01-01\n\n");
}

Result<std::string> generate_changelog(Call& call) {
  // Both ends of the range may be left out; they are handed on as optionals, and the service
  // decides what an absent end means.
  auto from = call.opt<std::string>("fromVersion");
  HALVO_TRY(from);
  auto to = call.opt<std::string>("toVersion");
  HALVO_TRY(to);
  return shell::answer_envelope(render_changelog(*from, *to));
}

// Acknowledges only: CHANGELOG.md is written by the release run.
Result<std::string> update_changelog_file_command(Call& call) {
  auto changelog = call.arg<std::string>("changelog");
  HALVO_TRY(changelog);
  return shell::answer_envelope_done();
}

}  // namespace

void bind_changelog_commands(shell::Dispatcher& dispatcher) {
  // The names declared with arg and opt below must match the keys the handlers read, since a
  // handler looks its arguments up by name.
  shell::Room room(dispatcher, kReleaseFlow);
  using namespace shell::params;
  room.async("parse_change_type", {arg("commitType")}, parse_change_type);
  room.async("get_change_type_title", {arg("changeType")}, get_change_type_title);
  room.async("parse_commits_to_changes", {arg("commits")}, parse_commits_to_changes);
  room.async("generate_version_changelog", {arg("version"), arg("changes")}, generate_version_changelog);
  room.async("generate_changelog", {opt("fromVersion"), opt("toVersion")}, generate_changelog, shell::Lane::blocking);  // reads the history with git
  room.async("update_changelog_file", {arg("changelog")}, update_changelog_file_command);
}

}  // namespace halvo::release
