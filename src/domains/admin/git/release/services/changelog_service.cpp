/*
 * Turns commits into a Markdown block and puts that block on top of a changelog file. Rendering
 * picks a commit range from version tags, reads the log, parses each commit into an entry and
 * groups the entries by change type. Updating is a separate step that takes finished text: it
 * chooses a file by asking git where the repository's root is, then writes old and new content
 * together in one atomic write. Progress goes out through console_line, and failures come back as
 * results.
 */
#include "domains/admin/git/release/services/changelog_service.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>

#include "domains/admin/git/release/services/commit_parser.h"
#include "domains/admin/git/release/services/console.h"
#include "domains/admin/git/release/services/git_service.h"
#include "domains/admin/git/release/services/version_service.h"
#include "domains/admin/git/shared/repository_facts.h"
#include "platform/files/atomic_file.h"
#include "platform/paths/paths.h"
#include "platform/paths/write_through.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"
#include "platform/outside/outside.h"

namespace halvo::release {

namespace fs = std::filesystem;

namespace {

struct Section {
  ChangeType type;
  std::string_view heading;
};

// The row order is the order of the sections in the block. Breaking has no row because those
// entries are collected separately and printed first; another type without a row would be dropped
// from the text without an error.
constexpr std::array<Section, 10> kSections{{
    {ChangeType::Feature, "✨ Features"},
    {ChangeType::Fix, "🐛 Bug Fixes"},
    {ChangeType::Perf, "⚡ Performance"},
    {ChangeType::Refactor, "♻️ Refactoring"},
    {ChangeType::Docs, "📚 Documentation"},
    {ChangeType::Style, "💄 Styles"},
    {ChangeType::Test, "🧪 Tests"},
    {ChangeType::Ci, "👷 CI/CD"},
    {ChangeType::Build, "📦 Build"},
    {ChangeType::Chore, "🔧 Chores"},
}};

// A canonical path as text with "/" separators.
std::string normalised(const fs::path& p) {
  // Both sides of the containment check pass through here, so they are compared in one spelling. A
  // Windows path such as \\?\C:\work\app loses its four-character prefix and becomes C:/work/app.
  auto s = text::from_utf8_lossy(p.string());
  if (s.starts_with("\\\\?\\")) s.erase(0, 4);
  return text::replace_all(s, "\\", "/");
}



}  // namespace

Result<RepositoryPlacement> place_in_repository(const Outside& outside, const fs::path& candidate) {
  std::error_code ec;
  // Resolves links and "..", so a link inside the repository that points elsewhere is judged by
  // its destination. The path has to exist, or this fails.
  auto canonical = fs::canonical(candidate, ec);
  if (ec) return fail(ec.message());
  auto top = git::ask_git(git::git_config(outside), git::top_level_fact());
  // An error without a `run` means git never started, so its own error is passed on. With a `run`,
  // git did start and refused, and the fixed text below is used.
  if (!top && !top.error().run) return fail(top.error().error);
  if (!top) return fail("Failed to get Git repository root");
  RepositoryPlacement placed{normalised(canonical), normalised(*top), false};
  // An empty root is ruled out first, so it can never count as containing the path.
  placed.inside = !placed.root.empty() && paths::is_within(fs::path(placed.path), fs::path(placed.root));
  return placed;
}

Result<RepositoryPlacement> is_path_in_git_repository(const Outside& outside, const fs::path& candidate) {
  HALVO_ASSIGN_OR_RETURN(auto placed, place_in_repository(outside, candidate));
  console_line("🔍 Path check: '" + placed.path + "' starts with '" + placed.root + "' = " +
      (placed.inside ? "true" : "false"));
  return placed;
}

// Sorts the commits into groups in one pass, then writes the groups in a fixed order. Within a
// group the entries keep the order of `commits`. A parser error ends the whole rendering, while a
// subject of an unknown shape is merely listed as a chore.
Result<std::string> render_changelog_text(const std::vector<CommitInfo>& commits,
                                          const std::optional<std::string>& to_version, const std::string& date) {
  std::vector<std::string> contributors;
  std::vector<std::string> breaking;
  std::map<ChangeType, std::vector<ChangeEntry>> by_type;
  for (const auto& commit : commits) {
    HALVO_ASSIGN_OR_RETURN(auto entry, parse_conventional_commit(commit.message, commit));
    // Has to run before the entry is moved into a group below, since it still reads the author.
    // The linear search keeps the names in order of first appearance.
    if (std::find(contributors.begin(), contributors.end(), entry.author) == contributors.end())
      contributors.push_back(entry.author);
    if (entry.change_type == ChangeType::Breaking)
      breaking.push_back(std::move(entry.description));
    else
      by_type[entry.change_type].push_back(std::move(entry));
  }
  std::string out = to_version ? "# Changelog for v" + *to_version + "\n\n" : "# Changelog\n\n";
  out += "**Release Date:** " + date + "\n\n";
  if (!breaking.empty()) {
    out += "## ⚠️ Breaking Changes\n\n";
    for (const auto& d : breaking) out += "- " + d + "\n";
    out += "\n";
  }
  for (const auto& section : kSections) {
    auto it = by_type.find(section.type);
    if (it == by_type.end()) continue;
    out += "## " + std::string(section.heading) + "\n\n";
    for (const auto& e : it->second) {
      out += "- ";
      out += short_word(e.change_type);
      // With scope "ui" and description "Add tabs" the line ends in "(ui): Add tabs"; without a
      // scope it ends in ": Add tabs".
      if (e.scope) out += "(" + *e.scope + ")";
      out += ": " + e.description + "\n";
    }
    out += "\n";
  }
  if (!contributors.empty()) {
    out += "## Contributors\n\n";
    for (const auto& name : contributors) out += "- " + name + "\n";
    out += "\n";
  }
  out += "---\n*This changelog was automatically generated.*\n";
  return out;
}

Result<std::string> render_changelog(const Outside& outside, const std::optional<std::string>& from_version,
                                     const std::optional<std::string>& to_version) {
  // One release's entry: the commits after the release it starts from, up
  // to the tag of the release it names, or to HEAD while that tag is not made.
  std::optional<CommitRange> range;
  // `to_version` narrows the range only once `from_version` has resolved to a tag. Otherwise the
  // range stays unset and the whole history is read, though the title still names `to_version`.
  if (from_version)
    if (auto from = version_tag_ref(outside, *from_version)) {
      range = CommitRange{*from};
      if (to_version)
        if (auto to = version_tag_ref(outside, *to_version)) range->to = *to;
    }
  HALVO_ASSIGN_OR_RETURN(auto commits, read_commit_log(outside, std::nullopt, std::nullopt, range));
  return render_changelog_text(commits, to_version, today_string(outside.time()));
}

Status update_changelog_file(const Outside& outside, const std::string& entry) {
  std::optional<std::string> target;
  std::optional<fs::path> repository;  // where the existing file was found
  std::string existing;
  for (std::string candidate : {"CHANGELOG.md", "../CHANGELOG.md"}) {
    std::error_code ec;
    if (!fs::exists(candidate, ec)) continue;
    // A failure to place the file ends the update, whereas a file placed outside the repository
    // only moves the search on to the next candidate.
    HALVO_ASSIGN_OR_RETURN(auto placed, is_path_in_git_repository(outside, candidate));
    if (!placed.inside) {
      console_line("⚠️  CHANGELOG.md at " + candidate + " is outside Git repository, skipping");
      continue;
    }
    auto content = read_text_file(candidate);
    if (!content) return fail(content.error().context("Failed to read existing CHANGELOG.md at " + text::quoted_start(candidate) + ": "));
    target = candidate;
    repository = fs::path(placed.root);
    existing = std::move(*content);
    break;
  }
  if (target) {
    console_line("📝 Updating existing CHANGELOG.md at: " + *target);
  } else {
    target = "CHANGELOG.md";
    // A file here that was passed over as lying outside the repository is not replaced.
    std::error_code ec;
    // symlink_status looks at the entry itself, unlike the exists call in the loop, which follows
    // links. A link whose target is missing is therefore noticed here and refused too.
    if (fs::exists(fs::symlink_status(*target, ec)))
      return fail("CHANGELOG.md at " + *target + " lies outside the Git repository and was not changed");
    console_line("📝 Creating new CHANGELOG.md at: " + *target);
  }
  const std::string content = existing.empty() ? entry : entry + "\n\n" + existing;
  // The parent is empty for "CHANGELOG.md" and ".." for "../CHANGELOG.md"; create_directories must
  // not be given the empty path.
  if (auto parent = fs::path(*target).parent_path(); !parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return fail("Failed to create directory for CHANGELOG.md: " + ec.message());
  }
  // A CHANGELOG.md that is a link is written through to its file inside the
  // repository; the link stays.
  fs::path file = *target;
  // Set only when an existing file was chosen. A new file has just been shown to have no entry at
  // its path, so there is no link to resolve.
  if (repository) {
    const fs::path roots[] = {*repository};
    auto behind = paths::resolve_write_through(*target, roots);
    if (!behind) return fail(behind.error().context("Failed to write CHANGELOG.md to " + text::quoted_start(*target) + ": "));
    file = *behind;
  }
  if (auto written = files::write_file_atomic(file, content); !written)
    return fail(written.error().context("Failed to write CHANGELOG.md to " + text::quoted_start(*target) + ": "));
  console_line("✅ CHANGELOG.md successfully written to: " + *target);
  return {};
}

}  // namespace halvo::release
