/*
 * Takes a release from its checks to the push in one function, with helpers for the run lock, the
 * choice of version and the changelog's path. The version read from disk yields the new one, the
 * file rewrite and the changelog entry use these, and the paths collected on the way go to the
 * commit. The commit's hash in turn is what the tag is put on. Checks, version and branch come
 * before the first write, since later failures leave files and commits in place.
 */
#include "domains/admin/git/release/services/release_service.h"

#include <atomic>
#include <chrono>
#include <filesystem>

#include "domains/admin/git/release/checks/checks.h"
#include "domains/admin/git/release/services/changelog_service.h"
#include "domains/admin/git/release/services/console.h"
#include "domains/admin/git/release/services/git_actions.h"
#include "domains/admin/git/release/services/git_service.h"
#include "domains/admin/git/release/services/version_files.h"
#include "domains/admin/git/release/services/version_service.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"
#include "platform/outside/outside.h"

namespace halvo::release {

namespace fs = std::filesystem;

namespace {


// Held for the whole run: two runs would interleave their file writes and
// git commands.
class RunGuard {
 public:
  // exchange sets the flag and gives its former value in one step, so of two runs starting
  // together just one sees false and holds the guard.
  RunGuard() : held_(!running().exchange(true)) {}
  ~RunGuard() {
    // A refused run must leave the flag alone, or its end would let a third run start beside the
    // one still going.
    if (held_) running() = false;
  }
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;
  bool held() const { return held_; }

 private:
  static std::atomic<bool>& running() {
    static std::atomic<bool> flag{false};
    return flag;
  }
  bool held_;
};

// The given version as it is, else the bump of the current one.
Result<std::string> new_version_for(const Outside& outside, const ReleaseConfig& config, const std::string& current) {
  if (config.version) return *config.version;
  return calculate_new_version(config.release_type, current, outside.time());
}

// The changelog's path for staging: the first candidate that lies inside the
// repository, relative to the folder the commit stages in. git there would
// read the candidate as written ("../CHANGELOG.md" from "src-vessa") against
// the wrong folder.
std::optional<std::string> changelog_to_stage(const Outside& outside) {
  auto folder = project_folder();
  std::error_code ec;
  // With ec passed, canonical gives an empty path on failure instead of throwing; an empty base
  // then makes the loop pass over each candidate.
  const auto base = folder ? fs::canonical(*folder, ec) : fs::path{};
  for (std::string candidate : {"CHANGELOG.md", "../CHANGELOG.md"}) {
    if (!fs::exists(candidate, ec)) continue;
    auto placed = is_path_in_git_repository(outside, candidate);
    if (!placed || !placed->inside || base.empty()) {
      console_line("⚠️  CHANGELOG.md at " + candidate + " is outside Git repository, skipping commit");
      continue;
    }
    console_line("✅ CHANGELOG.md added to commit: " + candidate);
    // With base /p, a file placed at /p/src-vessa/CHANGELOG.md becomes src-vessa/CHANGELOG.md. The
    // comparison is by text alone, so base was resolved first.
    return fs::path(placed->path).lexically_relative(base).generic_string();
  }
  return std::nullopt;
}

}  // namespace

Result<ReleaseResult> run_release(const Outside& outside, const ReleaseConfig& config) {
  const auto start = outside.time().monotonic();
  RunGuard guard;
  if (!guard.held()) return fail("A release is already running");

  HALVO_ASSIGN_OR_RETURN(auto checks, run_all_release_checks(outside, config));
  if (!checks.overall_passed) return fail("Pre-release validation failed");

  HALVO_ASSIGN_OR_RETURN(auto info, read_current_version());
  HALVO_ASSIGN_OR_RETURN(auto version, new_version_for(outside, config, info.current_version));
  HALVO_ASSIGN_OR_RETURN(auto branch, get_current_branch_name(outside, "."));
  HALVO_ASSIGN_OR_RETURN(auto files, update_version_files(version, info.files_to_update));

  ReleaseResult result;
  result.version = version;
  result.branch_name = branch;
  result.validation_results = std::move(checks);

  if (config.generate_changelog) {
    // The entry of this release alone: the commits since the release the
    // version files name, where that release has its tag.
    std::optional<std::string> previous;
    // An empty version gets this far just when config.version was given, since
    // calculate_new_version refuses an empty one.
    if (!info.current_version.empty()) previous = info.current_version;
    auto entry = render_changelog(outside, previous, version);
    if (!entry) {
      result.errors.push_back("Failed to generate changelog: " + entry.error().text());
      console_line("❌ " + result.errors.back());
    } else if (auto written = update_changelog_file(outside, *entry); !written) {
      result.errors.push_back("Failed to update CHANGELOG.md: " + written.error().text());
      console_line("❌ " + result.errors.back());
    } else {
      console_line("✅ Changelog successfully updated");
      // Set after the file is written, so the staging step below, which tests it, leaves the
      // changelog out when either step failed.
      result.changelog = std::move(*entry);
    }
  }

  const std::string message = config.commit_message.value_or("chore: release version " + version);
  std::vector<std::string> paths;
  // These are the entries' own paths, such as package.json, relative to the project folder, not
  // the ../package.json the rewrite used.
  for (const auto& f : files) paths.push_back(f.path);
  if (config.generate_changelog && result.changelog) {
    if (auto changelog = changelog_to_stage(outside)) {
      paths.push_back(std::move(*changelog));
    } else {
      result.warnings.push_back("CHANGELOG.md was generated but not found in Git repository for commit");
      console_line("⚠️  " + result.warnings.back());
    }
  }

  HALVO_ASSIGN_OR_RETURN(auto commit, commit_changes(outside, message, paths, StageWhenEmpty::tracked));
  if (!commit.success) return fail("Failed to create commit: " + text::debug_optional(commit.error));

  auto hash = find_full_commit_hash(commit.output);
  if (!hash) hash = get_head_commit_hash(outside);
  // The fallback text is for the result alone; the tag step tests hash itself.
  result.commit_hash = hash.value_or("unknown");
  result.tag_name = "v" + version;

  if (hash) {
    const std::string tag_message = config.tag_message.value_or("Release version " + version);
    HALVO_ASSIGN_OR_RETURN(auto tag, tag_commit(outside, result.tag_name, tag_message, *hash));
    // A tag git refuses is recorded and the push still runs, whereas a failure of tag_commit
    // itself ends the run.
    if (!tag.success)
      result.errors.push_back("Failed to create tag " + text::quoted_start(result.tag_name) + ": " +
                              std::string(text::trim(tag.error.value_or(""))));
  }

  if (config.push_to_remote) {
    // Comes after the tag so that the new tag exists when tags are sent.
    HALVO_ASSIGN_OR_RETURN(auto pushed, push_branch(outside, branch, true));
    if (!pushed.success)
      result.errors.push_back("Failed to push main branch to remote: " + text::debug_optional(pushed.error));
    else
      console_line("✅ Successfully pushed main branch and tags to remote");
  } else {
    result.warnings.push_back("Skipping push to remote (disabled in config)");
  }

  // Warnings leave success true, so a release with the push turned off can still count as one.
  result.success = result.errors.empty();
  result.release_time = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(outside.time().monotonic() - start).count());
  return result;
}

}  // namespace halvo::release
