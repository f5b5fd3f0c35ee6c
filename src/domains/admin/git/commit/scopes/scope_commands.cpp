/*
 * Answers the scope commands with text for the caller. Detection, report, validation and override
 * share one path: load the rule set, build a detector, run it over the files, then shape the
 * result. A failure on that path gets a prefix naming the step and ends the command. Nothing is
 * kept in memory between calls, so a rule set saved by one call takes effect in the next.
 */
#include "domains/admin/git/commit/scopes/scope_commands.h"

#include <algorithm>
#include <cmath>

#include "domains/admin/git/commit/scopes/scope_config_file.h"
#include "domains/admin/git/commit/scopes/scope_detector.h"
#include "domains/admin/git/commit/scopes/scope_report.h"
#include "platform/shell/answer.h"
#include "platform/outside/outside.h"
#include "support/json/numbers.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/time/clock.h"
#include "support/time/format.h"

namespace halvo::commit {

// The answer of an override: the detection it replaces and the chosen scope,
// taken with full certainty.
struct ScopeOverride {
  ScopeDetection original;
  std::string override_scope;
  std::string reason;
  // override_scope does not set these three, so its answer carries the values given here; the
  // measured ones remain in original.
  double confidence = 1.0;
  double margin = 1.0;
  double entropy = 0.0;
  std::string audit_log;
};

}  // namespace halvo::commit

HALVO_JSON_RECORD_OF(halvo::commit, ScopeOverride,
                     HALVO_FIELDS(original, override_scope, reason, confidence, margin, entropy, audit_log));

namespace halvo::commit {
namespace {

// Keeps the rule set beside its detection, so that bounds and allowlist are taken from the very
// rules that produced the result, even if the file changes meanwhile.
struct Detected {
  ScopeConfig config;
  ScopeDetection detection;
};

// Load, build, detect: the common steps, each failure with its own context.
Result<Detected> detect(const std::vector<std::string>& files) {
  auto config = load_commit_scope_config();
  if (!config) return fail(config.error().context("Failed to load scope config: "));
  auto detector = new_scope_detector(*config);
  if (!detector) return fail(detector.error().context("Failed to create scope detector: "));
  auto detection = detect_commit_scope(*detector, files);
  if (!detection) return fail(detection.error().context("Failed to detect scope: "));
  return Detected{std::move(*config), std::move(*detection)};
}

}  // namespace

Result<std::string> detect_scope_advanced(std::vector<std::string> files) {
  HALVO_ASSIGN_OR_RETURN(auto d, detect(files));
  return shell::answer(d.detection);
}

Result<std::string> generate_scope_report(std::vector<std::string> files) {
  HALVO_ASSIGN_OR_RETURN(auto d, detect(files));
  return shell::answer(write_scope_report_markdown(d.detection));
}

// Without a rule file this answers the built-in rule set, so a missing file is no failure.
Result<std::string> load_scope_config_command() {
  auto config = load_commit_scope_config();
  if (!config) return fail(config.error().context("Failed to load scope config: "));
  return shell::answer(*config);
}

Result<std::string> save_scope_config_command(ScopeConfig config) {
  if (auto s = save_commit_scope_config(config); !s) return fail(s.error().context("Failed to save scope config: "));
  return shell::answer();
}

// Does not read the rule file, so it shows the built-in rules even where the repository has its
// own.
Result<std::string> get_default_scope_config() { return shell::answer(default_commit_scope_config()); }

Result<std::string> validate_commit_message(std::string /*message*/, std::vector<std::string> files) {
  HALVO_ASSIGN_OR_RETURN(auto d, detect(files));
  const auto& c = d.config;
  const auto& det = d.detection;
  // The bounds are inclusive and must all hold. With the built-in limits, confidence 0.6, margin
  // 0.15 and entropy 1.0 still pass, while a margin of 0.14 makes the result invalid.
  bool confidence_ok = det.confidence >= c.min_confidence;
  bool margin_ok = det.margin >= c.min_margin;
  bool entropy_ok = det.entropy <= c.max_entropy;
  bool valid = confidence_ok && margin_ok && entropy_ok;
  std::vector<std::string> warnings, suggestions;
  if (!valid) {
    if (!confidence_ok)
      warnings.push_back("Confidence too low: " + percent_text(det.confidence) + "% (min: " + percent_text(c.min_confidence) + "%)");
    if (!margin_ok)
      warnings.push_back("Margin too small: " + percent_text(det.margin) + "% (min: " + percent_text(c.min_margin) + "%)");
    suggestions.push_back("Consider using scope: " + det.primary);
    suggestions.push_back("Review changed files for better scope classification");
  }
  // An invalid detection is still an answer, not an error: the scope and its figures are given
  // either way. A failure in detect has ended the command before this point.
  json::OrderedValue out;
  out["valid"] = valid;
  out["scope"] = det.primary;
  out["confidence"] = det.confidence;
  out["margin"] = det.margin;
  out["entropy"] = det.entropy;
  out["warnings"] = warnings;
  out["suggestions"] = suggestions;
  return json::write(out);
}

Result<std::string> override_scope(const Outside& outside, std::vector<std::string> files, std::string chosen,
                                   std::string reason) {
  // Detection runs although the scope is chosen by hand, because the answer records what it
  // replaces; if it fails, so does the override.
  HALVO_ASSIGN_OR_RETURN(auto d, detect(files));
  const auto& allow = d.config.policy.only_allow;
  // The name must match an entry exactly, case included; an empty allowlist refuses every
  // override.
  if (std::find(allow.begin(), allow.end(), chosen) == allow.end())
    return fail("Scope '" + text::quoted_start(chosen) + "' is not in allowlist");
  // Built before the moves below, which take the detection, chosen and reason away. Replacing ui
  // by api with the reason "shared types" gives "Override: ui -> api (reason: shared types) at "
  // and the time.
  std::string audit = "Override: " + d.detection.primary + " -> " + chosen + " (reason: " + reason + ") at " +
                      time::to_rfc3339(outside.time().now());
  ScopeOverride out{.original = std::move(d.detection), .override_scope = std::move(chosen),
                    .reason = std::move(reason), .audit_log = std::move(audit)};
  return json::to_text(out);
}

}  // namespace halvo::commit
