/*
 * Runs one clean-up step and folds its outcome, success or error, into a timed CleanupStepResult.
 * Push goes straight to the git side; the other steps first take a copy of the stored analysis, so
 * an analysis must have been stored before them.
 */
#include "domains/admin/git/cleanup/core/cleanup.h"

#include <chrono>

#include "domains/admin/git/cleanup/config/gitignore.h"
#include "domains/admin/git/cleanup/interface/git.h"

namespace halvo::cleanup {
namespace {

// The analysis and the project type are copied in the same callback, so a step works on a matching
// pair even if the state changes while it runs.
struct AnalysisSnapshot {
  CleanupAnalysis analysis;
  std::optional<ProjectType> project_type;
};

// The analysis records only patterns that had tracked files, so patterns without a match reach
// neither the .gitignore nor the commit.
std::vector<std::string> pattern_names(const CleanupAnalysis& a) {
  std::vector<std::string> names;
  for (const auto& [pattern, paths] : a.patterns) names.push_back(pattern);
  return names;
}

// Only a JSON boolean true counts; a missing member, the string "true" or the number 1 means no
// template.
bool wants_template(const json::Value& options) {
  if (!options.is_object()) return false;
  auto it = options.find("use_template");
  return it != options.end() && it->is_boolean() && it->get<bool>();
}

Result<std::string> run_step(CleanupOption step, const json::Value& options, GitCleanupState& state,
                             const git::SharedGitConfig& git, const time::Clock& clock) {
  // Comes before the snapshot because a push needs no analysis.
  if (step == CleanupOption::Push) return push_cleanup_changes(state, git);
  auto snapshot = state.with([](CleanupSlots& s) -> std::optional<AnalysisSnapshot> {
    if (!s.last_analysis) return std::nullopt;
    return AnalysisSnapshot{*s.last_analysis, s.project_type};
  });
  if (!snapshot) return fail("Repository-Analyse nicht verfügbar");
  const auto names = pattern_names(snapshot->analysis);
  switch (step) {
    case CleanupOption::RemoveFromIndex:
      return remove_files_from_index(names, json::to_value(snapshot->analysis.patterns), git);
    case CleanupOption::UpdateGitignore:
      return append_gitignore_patterns(names, wants_template(options), snapshot->project_type, clock);
    case CleanupOption::Commit:
      return commit_cleanup_changes(names, snapshot->analysis.tracked_files.size(), git);
    // Push has already returned above.
    case CleanupOption::Push:
      break;
  }
  return fail("Repository-Analyse nicht verfügbar");
}

}  // namespace

CleanupStepResult execute_cleanup_step(CleanupOption step, const json::Value& options, GitCleanupState& state,
                                       const git::SharedGitConfig& git, const time::Clock& clock) {
  const auto start = clock.monotonic();
  auto outcome = run_step(step, options, state, git, clock);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonic() - start);
  CleanupStepResult result;
  result.success = outcome.has_value();
  result.message = outcome ? *outcome : outcome.error().text();
  // Clamped while still signed, since a negative count would turn into a huge unsigned value.
  result.duration_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(0, elapsed.count()));
  return result;
}

}  // namespace halvo::cleanup
