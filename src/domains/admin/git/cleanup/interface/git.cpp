#include "domains/admin/git/cleanup/interface/git.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "domains/admin/git/cleanup/interface/status.h"
#include "domains/admin/git/shared/git_batches.h"
#include "domains/admin/git/shared/git_output.h"
#include "domains/admin/git/shared/repository_facts.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::cleanup {
namespace {

// What git said about its failure (its start): its error output, else its
// standard output, else how it ended.
std::string failure_text(const process::Outcome& o, bool trim_err = true) {
  std::string err = text::from_utf8_lossy(o.err);
  if (!text::is_blank(err)) return text::quoted_start(trim_err ? text::trim(err) : std::string_view(err));
  std::string out = text::from_utf8_lossy(o.out);
  if (!text::is_blank(out)) return text::quoted_start(text::trim(out));
  return o.describe();
}

// git's refusal in the cleanup's words: what git said about its failure
// where it ran, else why it did not run.
std::string refusal_text(const git::GitRefusal& refusal, bool trim_err = true) {
  return refusal.run ? failure_text(*refusal.run, trim_err) : refusal.text();
}

// One removal run: its error text, or none when git did it.
std::optional<std::string> removal_error(const git::SharedGitConfig& git, const std::vector<std::string>& args) {
  auto removed = git::run_git(git, args, git::kAsWritten);
  if (!removed) return refusal_text(removed.error());
  return std::nullopt;
}

// The asked paths that stand for a tracked name which is not valid UTF-8:
// its lossy text, the one the analysis showed, is what was asked for.
std::vector<std::string> names_without_their_bytes(const std::vector<std::string>& asked, const git::SharedGitConfig& git) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
  std::set<std::string_view> replaced;
  for (const auto& path : asked)
    if (path.find(kReplacement) != std::string::npos) replaced.insert(path);
  std::vector<std::string> found;
  if (replaced.empty()) return found;
  auto listed = git::run_git(git, {"ls-files", "-z"}, git::kAsWritten);
  if (!listed) return found;
  std::set<std::string> matched;
  for (auto entry : git::nul_listing(*listed)) {
    if (text::is_valid_utf8(entry)) continue;
    auto shown = text::from_utf8_lossy(entry);
    if (replaced.count(shown)) matched.insert(std::move(shown));
  }
  for (const auto& path : asked)
    if (matched.count(path)) found.push_back(path);
  return found;
}

// The asked paths the index still holds under exactly that name, in the
// order asked; git's error when it cannot be asked.
Result<std::vector<std::string>> still_tracked(const std::vector<std::string>& asked, const git::SharedGitConfig& git) {
  std::set<std::string> held;
  for (auto batch : git::argument_batches(asked)) {
    std::vector<std::string> args{"--literal-pathspecs", "ls-files", "-z", "--"};
    args.insert(args.end(), batch.begin(), batch.end());
    auto listed = git::run_git(git, args, git::kAsWritten);
    if (!listed && !listed.error().run) return fail(listed.error().error);
    if (!listed) return fail(failure_text(*listed.error().run));
    const std::set<std::string_view> wanted(batch.begin(), batch.end());
    for (auto entry : git::nul_listing(*listed))
      if (wanted.count(entry)) held.emplace(entry);
  }
  std::vector<std::string> kept;
  for (const auto& path : asked)
    if (held.count(path)) kept.push_back(path);
  return kept;
}

// Names for a message: the first few, then how many more.
std::string listed_names(const std::vector<std::string>& names) {
  constexpr std::size_t kShown = 10;
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i) shown.push_back(text::quoted_start(names[i]));
  std::string text = text::join(shown, ", ");
  if (names.size() > kShown) text += " und " + std::to_string(names.size() - kShown) + " weitere";
  return text;
}

}  // namespace

bool check_git_dir(const git::SharedGitConfig& git) {
  return git::ask_git(git, git::git_dir_fact()).has_value();
}

Result<std::string> remove_files_from_index(const std::vector<std::string>& patterns, const json::Value& files_map,
                                            const git::SharedGitConfig& git) {
  auto map = json::from_value<std::map<std::string, std::vector<std::string>>>(files_map);
  if (!map) return fail(map.error().context("Invalid files_map: "));
  // Patterns may share paths ("*.log" and "node_modules" both bring
  // node_modules/debug.log): each path is asked for once, in the order the
  // patterns bring them.
  std::vector<std::string> asked;
  std::set<std::string> seen;
  for (const auto& pattern : patterns) {
    auto it = map->find(pattern);
    if (it == map->end()) continue;
    for (const auto& path : it->second)
      if (seen.insert(path).second) asked.push_back(path);
  }
  if (asked.empty()) return std::string("Dateien erfolgreich aus Git-Index entfernt");

  std::vector<std::string> problems;
  auto note = [&problems](std::string e) {
    if (std::find(problems.begin(), problems.end(), e) == problems.end()) problems.push_back(std::move(e));
  };
  // A tracked name that is not valid UTF-8 reached the front end with its
  // bad bytes replaced; the text that came back names no file git has, so it
  // cannot be removed by it, and saying so beats reporting success.
  const auto uncarried = names_without_their_bytes(asked, git);

  // Every path literally, never as a pattern (a file may be named "*.log"), a
  // batch per git run; a path no longer in the index (taken out by hand,
  // never tracked) is passed over. git refuses a whole batch for one path it
  // will not remove (staged changes of its own, a folder): then each path of
  // that batch goes alone, so that one refusal keeps no other in the index.
  // git gets each name's bytes (a name shown in git's quoted form stands for
  // a name that is not UTF-8).
  std::vector<std::string> names;
  std::map<std::string, std::string> shown_of;
  for (const auto& path : asked) {
    names.push_back(git::path_from_shown(path));
    shown_of.emplace(names.back(), path);
  }
  for (auto batch : git::argument_batches(names)) {
    std::vector<std::string> args{"--literal-pathspecs", "rm", "--cached", "--ignore-unmatch", "--quiet", "--"};
    args.insert(args.end(), batch.begin(), batch.end());
    if (!removal_error(git, args)) continue;
    for (const auto& path : batch)
      if (auto e = removal_error(git, {"--literal-pathspecs", "rm", "--cached", "--ignore-unmatch", "--quiet", "--",
                                       path}))
        note(std::move(*e));
  }
  // What git says now: the asked paths it still tracks, named as asked.
  auto kept = still_tracked(names, git);
  if (kept)
    for (auto& name : *kept) name = shown_of.at(name);
  if (!uncarried.empty()) note("Name nicht als UTF-8 übertragbar, nicht entfernt: " + listed_names(uncarried));
  if (!kept)
    note("Git-Index nicht prüfbar: " + kept.error().text());
  else if (!kept->empty())
    note("Noch im Git-Index: " + listed_names(*kept));
  if (!problems.empty()) return fail("Fehler beim Entfernen aus dem Git-Index: " + text::join(problems, "; "));
  return std::string("Dateien erfolgreich aus Git-Index entfernt");
}

std::string cleanup_commit_message(const std::vector<std::string>& patterns, std::uint64_t tracked_files_count) {
  return "\U0001F9F9 chore: Clean up tracked files that should be ignored\n\n- Remove " +
         std::to_string(tracked_files_count) +
         " files from git index\n- Update .gitignore with missing patterns\n- Patterns cleaned: " +
         text::join(patterns, ", ") + "\n\nGenerated by Git Cleanup Tool v1.0.0";
}

Result<std::string> commit_cleanup_changes(const std::vector<std::string>& patterns,
                                           std::uint64_t tracked_files_count, const git::SharedGitConfig& git) {
  auto status = git::ask_git(git, git::status_listing_fact());
  if (!status) return fail("Fehler beim Prüfen der Änderungen: " + refusal_text(status.error()));
  if (text::is_blank(*status)) return std::string("Keine Änderungen zu committen");

  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(".gitignore", ec))) {
    auto add = git::run_git(git, {"add", "--", ".gitignore"}, git::kAsWritten);
    if (!add) return fail("Fehler beim Hinzufügen der .gitignore: " + refusal_text(add.error()));
  }

  auto commit = git::run_git(git, {"commit", "-m", cleanup_commit_message(patterns, tracked_files_count)},
                             git::kAsWritten);
  if (!commit && !commit.error().run) return fail("Fehler beim Committen: " + commit.error().text());
  if (!commit) return fail("Git commit fehlgeschlagen: " + refusal_text(commit.error(), false));
  return std::string("Commit erfolgreich erstellt");
}

Result<std::string> push_cleanup_changes(GitCleanupState& state, const git::SharedGitConfig& git) {
  auto info = state.with([](CleanupSlots& s) { return s.git_info; });
  if (!info) return fail("Git-Info nicht verfügbar");
  if (!info->has_upstream) return fail("Kein Upstream-Branch konfiguriert");
  auto push = git::run_git(git, {"push", "origin", info->current_branch}, git::kAsWritten);
  if (!push && !push.error().run) return fail("Fehler beim Pushen: " + push.error().text());
  if (!push) return fail("Git push fehlgeschlagen: " + refusal_text(push.error(), false));
  return std::string("Änderungen erfolgreich gepusht");
}

Result<CleanupGitInfo> read_git_info(const git::SharedGitConfig& git) {
  auto repo = git::ask_git(git, git::git_dir_fact());
  if (!repo && !repo.error().run)
    return fail("Kein Git-Repository gefunden. Bitte führe das Tool im Root eines Git-Repositories aus.");
  if (!repo) return fail("Kein Git-Repository gefunden.");
  auto branch = git::ask_git(git, git::current_branch_fact());
  if (!branch) return fail("Fehler beim Abrufen des aktuellen Branches: " + refusal_text(branch.error()));
  CleanupGitInfo info;
  info.current_branch = std::move(*branch);
  if (auto upstream = git::ask_git(git, git::upstream_branch_fact(info.current_branch))) {
    info.remote_branch = std::move(*upstream);
    info.has_upstream = true;
  }
  return info;
}

Result<WorkingDirectoryStatus> read_working_directory_status(const std::vector<std::string>& allowed,
                                                             const git::SharedGitConfig& git) {
  auto status = git::ask_git(git, git::status_listing_fact());
  if (!status) return fail("Fehler beim Prüfen des Working Directory: " + refusal_text(status.error()));
  const std::string out = std::move(*status);
  if (text::is_blank(out)) return WorkingDirectoryStatus{.clean = true, .changes = std::nullopt};
  auto parsed = parse_porcelain_status(out);
  auto split = split_untracked_files(parsed.untracked, allowed);
  WorkingDirectoryChanges changes{.modified = std::move(parsed.modified),
                                  .added = std::move(parsed.added),
                                  .deleted = std::move(parsed.deleted),
                                  .untracked = std::move(parsed.untracked),
                                  .problematic_untracked = std::move(split.problematic),
                                  .allowed_untracked = std::move(split.allowed)};
  const bool clean = changes.modified.empty() && changes.added.empty() && changes.deleted.empty() &&
                     changes.problematic_untracked.empty();
  return WorkingDirectoryStatus{.clean = clean, .changes = std::move(changes)};
}

}  // namespace halvo::cleanup
