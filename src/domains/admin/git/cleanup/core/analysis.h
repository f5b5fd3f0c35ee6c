#pragma once
// The clean-up tool's configuration command, the repository analysis, the
// check of a planned clean-up and its duration estimate.
#include <cstdint>
#include <vector>

#include "domains/admin/git/cleanup/interface/app_state.h"
#include "domains/admin/git/shared/git_runner.h"
#include "support/result.h"

namespace halvo::env {
class Settings;
}
namespace halvo::time {
class Clock;
}

namespace halvo::cleanup {

// The stored configuration; the first call stores the built-in one.
CleanupConfig get_cleanup_config(GitCleanupState& state);

// Proves that remote `origin` answers ("Fehler beim Abfragen des Remotes: ",
// "Remote konnte nicht abgefragt werden"), needs the stored configuration
// ("Cleanup-Konfiguration nicht verfügbar"), then lists the tracked files of
// each exclude pattern with their sizes (a pattern git cannot list is
// skipped, a file that cannot be measured counts 0; `settings` are those of
// git's environment, tracked_paths.h). The result replaces the stored
// analysis; a failure leaves it in place.
Result<CleanupAnalysis> analyze_git_cleanup_repository(GitCleanupState& state, const git::SharedGitConfig& git,
                                                       const env::Settings& settings);

// Checks each step against the stored analysis and git info, the
// .gitignore's permissions and git's identity, and sums the step costs.
CleanupValidation validate_cleanup_options(const std::vector<CleanupOption>& options, GitCleanupState& state,
                                           const git::SharedGitConfig& git);

// Costs (RemoveFromIndex 100 + 10 per file, UpdateGitignore 500, Commit 1000,
// Push 2000) summed and raised by a fifth, rounded down; at most the largest
// 64-bit value.
std::uint64_t estimate_cleanup_duration(const std::vector<CleanupOption>& options, std::uint64_t file_count);

// A preview of a clean-up from the stored analysis, stamped with the clock's
// time; nothing runs. "Repository-Analyse nicht verfügbar" before any analysis.
Result<CleanupResult> simulate_cleanup(const std::vector<CleanupOption>& options, GitCleanupState& state,
                                       const time::Clock& clock);

}  // namespace halvo::cleanup
