/*
 * Works out what a clean-up would touch, keeps that result in the shared state and answers
 * questions from it. The analysis needs a stored configuration, which get_cleanup_config puts
 * there on its first call. Its result then feeds the validation and the simulation, and neither of
 * them lists files again. The state's slots are copied out inside state.with, so git and the file
 * system are used outside the callback. Costs and sizes are summed with saturation, so a huge
 * input ends at the largest value instead of wrapping to a small one.
 */
#include "domains/admin/git/cleanup/core/analysis.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <unordered_map>

#include "domains/admin/git/cleanup/core/tracked_paths.h"
#include "support/text/text.h"
#include "support/time/clock.h"
#include "support/time/format.h"

namespace halvo::cleanup {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Compares with kMax - b, which cannot wrap, before adding; testing a + b afterwards would look at
// a sum that had already wrapped.
std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) { return a > kMax - b ? kMax : a + b; }

// A fixed 100 plus 10 per file: 12 files cost 220. The division guards the multiplication, so a
// count above kMax / 10 gives kMax.
std::uint64_t remove_cost(std::uint64_t files) {
  const std::uint64_t per_file = files > kMax / 10 ? kMax : files * 10;
  return add_saturating(100, per_file);
}

std::uint64_t step_cost(CleanupOption option, std::uint64_t files) {
  switch (option) {
    case CleanupOption::RemoveFromIndex:
      return remove_cost(files);
    case CleanupOption::UpdateGitignore:
      return 500;
    case CleanupOption::Commit:
      return 1000;
    case CleanupOption::Push:
      return 2000;
  }
  return 0;
}

bool contains(const std::vector<CleanupOption>& options, CleanupOption o) {
  return std::find(options.begin(), options.end(), o) != options.end();
}

// A missing file, or one whose status cannot be read, counts as writable, so a .gitignore that
// does not exist yet raises no error. One write bit of owner, group or others is enough: mode 0444
// is read-only, 0644 is not.
bool is_read_only(const fs::path& file) {
  std::error_code ec;
  auto st = fs::status(file, ec);
  if (ec || !fs::exists(st)) return false;
  const auto writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  return (st.permissions() & writable) == fs::perms::none;
}

// `git config KEY` exits with a failure when the key is unset; a git that cannot be run counts the
// same.
bool git_config_set(const char* key, const git::SharedGitConfig& git) {
  auto value = git::run_git_outcome(git, {"config", key});
  return value && value->success();
}

}  // namespace

CleanupConfig get_cleanup_config(GitCleanupState& state) {
  return state.with([](CleanupSlots& s) {
    if (!s.config) s.config = default_cleanup_config();
    return *s.config;
  });
}

Result<CleanupAnalysis> analyze_git_cleanup_repository(GitCleanupState& state, const git::SharedGitConfig& git,
                                                       const env::Settings& settings) {
  // Two failures are told apart: git could not be run at all, which carries the cause, and git ran
  // but exited with an error.
  auto remote = git::run_git_outcome(git, {"ls-remote", "origin"});
  if (!remote) return fail(remote.error().context("Fehler beim Abfragen des Remotes: "));
  if (!remote->success()) return fail("Remote konnte nicht abgefragt werden");

  // The optional separates a missing configuration, which is an error, from a stored one without
  // patterns, which gives an empty analysis.
  auto patterns = state.with([](CleanupSlots& s) -> std::optional<std::vector<std::string>> {
    if (!s.config) return std::nullopt;
    return s.config->exclude_patterns;
  });
  if (!patterns) return fail("Cleanup-Konfiguration nicht verfügbar");

  CleanupAnalysis analysis;
  auto listed = tracked_paths_by_pattern(*patterns, git, settings);
  // A file under several patterns is measured once and counted for each.
  std::unordered_map<std::string, std::uint64_t> sizes;
  // listed runs parallel to patterns, so index i names the same pattern in both. Patterns without
  // tracked files get no entry in analysis.patterns.
  for (std::size_t i = 0; i < patterns->size(); ++i) {
    auto& paths = listed[i];
    if (paths.empty()) continue;
    std::uint64_t size = 0;
    for (const auto& p : paths) {
      // fresh is true only the first time a path is seen. A file that cannot be measured keeps its
      // 0 and is not tried again under a later pattern.
      auto [at, fresh] = sizes.try_emplace(p, 0);
      if (fresh) {
        std::error_code ec;
        auto n = fs::file_size(p, ec);
        if (!ec) at->second = n;
      }
      size = add_saturating(size, at->second);
    }
    // The paths are copied here before the move below empties them.
    analysis.tracked_files.insert(analysis.tracked_files.end(), paths.begin(), paths.end());
    // A 100-byte file under two patterns adds 200 to total_size, while tracked_files names it once
    // after the deduplication below.
    analysis.total_size = add_saturating(analysis.total_size, size);
    analysis.patterns[(*patterns)[i]] = std::move(paths);
  }
  // std::unique drops only neighbouring duplicates, so the sort has to come first.
  std::sort(analysis.tracked_files.begin(), analysis.tracked_files.end());
  analysis.tracked_files.erase(std::unique(analysis.tracked_files.begin(), analysis.tracked_files.end()),
                               analysis.tracked_files.end());

  state.with([&](CleanupSlots& s) { s.last_analysis = analysis; });
  return analysis;
}

CleanupValidation validate_cleanup_options(const std::vector<CleanupOption>& options, GitCleanupState& state,
                                           const git::SharedGitConfig& git) {
  // Both slots are copied in one callback, so the checks below see them as they stood at the same
  // moment.
  auto [info, analysis] = state.with([](CleanupSlots& s) { return std::make_pair(s.git_info, s.last_analysis); });
  CleanupValidation v;
  std::uint64_t estimate = 0;
  for (auto option : options) {
    switch (option) {
      case CleanupOption::RemoveFromIndex:
        if (!analysis) {
          v.errors.emplace_back("Repository-Analyse nicht verfügbar für RemoveFromIndex");
          // Leaves only the switch: the step adds no cost and the remaining options are still
          // checked.
          break;
        }
        if (analysis->tracked_files.empty()) v.warnings.emplace_back("Keine Dateien zum Entfernen gefunden");
        estimate = add_saturating(estimate, remove_cost(analysis->tracked_files.size()));
        break;
      case CleanupOption::UpdateGitignore:
        if (is_read_only(".gitignore")) v.errors.emplace_back(".gitignore ist schreibgeschützt");
        estimate = add_saturating(estimate, 500);
        break;
      case CleanupOption::Commit:
        if (!git_config_set("user.name", git)) v.errors.emplace_back("Git user.name nicht konfiguriert");
        if (!git_config_set("user.email", git)) v.errors.emplace_back("Git user.email nicht konfiguriert");
        estimate = add_saturating(estimate, 1000);
        break;
      case CleanupOption::Push:
        estimate = add_saturating(estimate, 2000);
        if (!info)
          v.errors.emplace_back("Git-Informationen nicht verfügbar für Push");
        else if (!info->has_upstream)
          v.errors.emplace_back("Kein Upstream-Branch für Push konfiguriert");
        break;
    }
  }
  // These rules look at the whole selection, so the order in which the options are given does not
  // matter.
  if (contains(options, CleanupOption::Push) && !contains(options, CleanupOption::Commit))
    v.errors.emplace_back("Push erfordert Commit-Option");
  if (contains(options, CleanupOption::Commit) && !contains(options, CleanupOption::RemoveFromIndex) &&
      !contains(options, CleanupOption::UpdateGitignore))
    v.warnings.emplace_back("Commit ohne Änderungen könnte fehlschlagen");
  // Warnings leave the plan valid. The estimate is the bare sum, without the extra fifth of
  // estimate_cleanup_duration: Commit and Push give 3000 here and 3600 there.
  v.valid = v.errors.empty();
  v.estimated_duration_ms = estimate;
  return v;
}

std::uint64_t estimate_cleanup_duration(const std::vector<CleanupOption>& options, std::uint64_t file_count) {
  std::uint64_t sum = 0;
  for (auto option : options) sum = add_saturating(sum, step_cost(option, file_count));
  // The 128-bit type keeps the multiplication by 6 from overflowing even when sum is kMax.
  // RemoveFromIndex with 12 files: 220 * 6 / 5 = 264.
  const unsigned __int128 raised = static_cast<unsigned __int128>(sum) * 6 / 5;
  return raised > kMax ? kMax : static_cast<std::uint64_t>(raised);
}

Result<CleanupResult> simulate_cleanup(const std::vector<CleanupOption>& options, GitCleanupState& state,
                                       const time::Clock& clock) {
  auto analysis = state.with([](CleanupSlots& s) { return s.last_analysis; });
  if (!analysis) return fail("Repository-Analyse nicht verfügbar");
  CleanupResult result;
  result.files_removed = analysis->tracked_files.size();
  for (const auto& [pattern, paths] : analysis->patterns) result.patterns_cleaned.push_back(pattern);
  // The three flags repeat what was asked for; no step has run.
  result.gitignore_updated = contains(options, CleanupOption::UpdateGitignore);
  result.changes_committed = contains(options, CleanupOption::Commit);
  result.changes_pushed = contains(options, CleanupOption::Push);
  result.total_size_cleaned = analysis->total_size;
  result.execution_time_ms = estimate_cleanup_duration(options, analysis->tracked_files.size());
  result.timestamp = time::to_rfc3339(clock.now());
  return result;
}

}  // namespace halvo::cleanup
