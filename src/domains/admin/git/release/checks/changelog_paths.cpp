/*
 * Probes where a changelog could be written and committed, and tells the outcome in two forms. A
 * single probe routine fills a shared record with text lines, counters and, in check mode, issues.
 * One entry point turns that record into a validation result, the other into plain text. The probe
 * goes on after a failed step, so the later lines appear even when git gives no answer.
 */
#include <filesystem>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>

#include "domains/admin/git/release/checks/checks.h"
#include "domains/admin/git/release/services/changelog_service.h"
#include "domains/admin/git/release/services/git_service.h"
#include "domains/admin/git/shared/repository_facts.h"
#include "domains/logging/log.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"
#include "support/uuid.h"
#include "platform/outside/outside.h"

namespace halvo::release {

namespace {

namespace fs = std::filesystem;

const log::Origin kPathsOrigin{.module = "release-validation"};

// State of one run, filled by run_probe and read by the entry point that made it. is_check must be
// set before the run, as it decides which lines, paths and issues are produced.
struct Probe {
  bool is_check = false;
  std::vector<std::string> lines;
  // Counts candidates that both exist and lie inside the repository; tested counts them all, so
  // valid never exceeds it.
  int valid = 0;
  int tested = 0;
  // Starts as passing; issue() lowers it in check mode, and the text report never reads it.
  ValidationResult result = passing_result("Changelog Paths Test");
};

// Does nothing for the text report, where the matching line in p.lines already tells the failure.
void issue(Probe& p, std::string id, std::string message, std::string description, std::string fix) {
  if (!p.is_check) return;
  p.result.passed = false;
  add_issue(p.result, {std::move(id), IssueSeverity::Error, std::move(message), std::move(description), std::nullopt,
                       std::nullopt, std::move(fix)});
}

// The file the changelog writer would change: the first of its candidates
// that exists inside the repository, else a new CHANGELOG.md here.
Result<fs::path> writer_target(const Outside& outside) {
  for (const char* candidate : {"CHANGELOG.md", "../CHANGELOG.md"}) {
    std::error_code ec;
    // The error code overload does not throw: a path that cannot be examined counts as absent and
    // the next one is tried.
    if (!fs::exists(candidate, ec)) continue;
    // A failed placement ends the search with that error instead of moving on to the next
    // candidate.
    HALVO_ASSIGN_OR_RETURN(auto placed, place_in_repository(outside, candidate));
    if (placed.inside) return fs::path(candidate);
  }
  return fs::path("CHANGELOG.md");
}

// Whether the writer could replace its target: a temporary file is written
// and removed beside it; the changelog itself is never touched.
Status probe_writability(const Outside& outside) {
  HALVO_ASSIGN_OR_RETURN(auto target, writer_target(outside));
  auto folder = target.parent_path();
  // A bare CHANGELOG.md has an empty parent path, which stands for the current folder;
  // ../CHANGELOG.md gives .. and needs no help.
  if (folder.empty()) folder = ".";
  // The random part keeps the probe from truncating a file that is already there.
  const auto probe = folder / (".CHANGELOG.md.probe-" + uuid::new_v4().simple());
  {
    // The inner block closes the stream before the removal below, because Windows by default
    // refuses to delete a file that is still open.
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    if (out) out << "Test changelog entry\n\n";
    if (!out) {
      std::error_code ec;
      fs::remove(probe, ec);
      return fail("Failed to write CHANGELOG.md to " + text::quoted_start(target.string()) + ": " + std::strerror(errno));
    }
  }
  std::error_code ec;
  // A failed removal is ignored, as the question was whether the folder can be written to.
  fs::remove(probe, ec);
  return {};
}

void run_probe(const Outside& outside, Probe& p) {
  // In check mode the title goes to the log and not into the lines, so the TEST_RESULTS text
  // starts without it.
  if (p.is_check) {
    log::info("admin", kPathsOrigin, "🔍 Testing Changelog Path Logic");
  } else {
    p.lines.push_back("🔍 Testing Changelog Path Logic");
    p.lines.push_back(std::string(50, '='));
  }
  std::error_code ec;
  auto here = fs::current_path(ec);
  if (!ec) p.lines.push_back("📁 Current working directory: " + text::from_utf8_lossy(here.string()));

  auto top = git::ask_git(git::git_config(outside), git::top_level_fact());
  // An error that carries no run is reported as git being unavailable, one that carries a run as a
  // missing repository. Both add an issue in check mode.
  if (!top && !top.error().run) {
    p.lines.push_back("❌ Error getting Git repository root: " + top.error().text());
    issue(p, "git_root_error", "Error getting Git repository root", "Git command failed: " + top.error().text(),
          "Check if Git is installed and accessible");
  } else if (!top) {
    p.lines.push_back("❌ Failed to get Git repository root");
    issue(p, "git_root_failed", "Failed to get Git repository root",
          "Could not determine Git repository root directory", "Ensure you are in a Git repository");
  } else {
    p.lines.push_back("📂 Git repository root: " + *top);
  }

  p.lines.push_back("");
  p.lines.push_back("🔍 Testing each path:");
  p.lines.push_back(std::string(30, '-'));
  std::vector<std::string> candidates{"CHANGELOG.md", "../CHANGELOG.md", "src-vessa/CHANGELOG.md"};
  // The configured path is tried in the text report alone, so a check tests three paths and a
  // report up to four.
  if (!p.is_check)
    if (auto fourth = outside.setting().get_non_empty("HALVO_PROJECT_CHANGELOG_PATH")) candidates.push_back(*fourth);
  for (const auto& c : candidates) {
    ++p.tested;
    p.lines.push_back("📄 Testing path: '" + c + "'");
    const bool exists = path_exists(c);
    p.lines.push_back(std::string("  ✅ File exists: ") + (exists ? "true" : "false"));
    // A missing candidate is neither valid nor an issue; it just raises the tested count.
    if (exists) {
      auto placed = place_in_repository(outside, c);
      if (!placed) {
        p.lines.push_back("  ❌ Error checking Git repository: " + placed.error().text());
      } else {
        if (p.is_check)
          log::info("admin", kPathsOrigin,
                    "🔍 Path check: '" + placed->path + "' starts with '" + placed->root +
                        "' = " + (placed->inside ? "true" : "false"));
        p.lines.push_back(std::string("  📂 In Git repository: ") + (placed->inside ? "true" : "false"));
        if (placed->inside) {
          p.lines.push_back("  🎯 ✅ This path can be committed!");
          ++p.valid;
        } else {
          p.lines.push_back("  ⚠️  This path is outside Git repository");
        }
      }
      // canonical() needs an existing path, which is why this sits inside the exists branch. It
      // runs whether or not the placement succeeded.
      std::error_code canon;
      auto absolute = fs::canonical(c, canon);
      if (canon)
        p.lines.push_back("  ❌ Error getting absolute path: " + canon.message());
      else
        p.lines.push_back("  📍 Absolute path: " + text::from_utf8_lossy(absolute.string()));
    }
    p.lines.push_back("");
  }

  p.lines.push_back("🧪 Testing ChangelogService logic:");
  p.lines.push_back(std::string(40, '-'));
  // Independent of the paths above: in a repository without a changelog this can succeed while no
  // candidate was valid.
  if (auto written = probe_writability(outside); written) {
    p.lines.push_back("✅ ChangelogService.update_changelog_file() succeeded");
  } else {
    p.lines.push_back("❌ ChangelogService.update_changelog_file() failed: " + written.error().text());
    issue(p, "changelog_service_failed", "ChangelogService test failed",
          "ChangelogService.update_changelog_file() failed: " + written.error().text(),
          "Check file permissions and Git repository status");
  }
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  // The newline goes before each line but the first, so the text has no trailing newline and an
  // empty list gives an empty string.
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

}  // namespace

ValidationResult run_changelog_paths_check(const Outside& outside) {
  Probe p;
  p.is_check = true;
  run_probe(outside, p);
  auto& r = p.result;
  r.suggestions.push_back("TEST_RESULTS:" + joined(p.lines));
  // The verdict is set from the number of valid paths: with one of three inside the repository it
  // passes and suggests "Found 1 valid changelog path(s) out of 3 tested".
  if (p.valid > 0) {
    r.passed = true;
    r.suggestions.push_back("Found " + std::to_string(p.valid) + " valid changelog path(s) out of " +
                            std::to_string(p.tested) + " tested");
  } else {
    r.passed = false;
    add_issue(r, {"no_valid_paths", IssueSeverity::Error, "No valid changelog paths found",
                  "None of the tested paths are valid for changelog operations", std::nullopt, std::nullopt,
                  "Check if CHANGELOG.md exists in the Git repository"});
  }
  return r;
}

// Leaves is_check false, so the same probe yields the titled text with no issues and may include
// the configured path.
std::string changelog_paths_report(const Outside& outside) {
  Probe p;
  run_probe(outside, p);
  return joined(p.lines);
}

}  // namespace halvo::release
