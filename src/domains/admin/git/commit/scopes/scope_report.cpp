/*
 * Renders a finished detection as Markdown text; nothing is computed anew beyond scaling fractions
 * to percentages and rounding.
 */
#include "domains/admin/git/commit/scopes/scope_report.h"

#include <algorithm>

#include "support/json/numbers.h"

namespace halvo::commit {

std::string percent_text(double fraction) { return json::format_fixed(fraction * 100, 2); }

std::string write_scope_report_markdown(const ScopeDetection& d) {
  using json::format_fixed;
  std::string out = "# Scope Detection Report\n\n";
  out += "**Primary Scope:** " + d.primary + "\n";
  out += "**Confidence:** " + percent_text(d.confidence) + "%\n";
  out += "**Margin:** " + percent_text(d.margin) + "%\n";
  out += "**Entropy:** " + format_fixed(d.entropy, 3) + "\n\n";
  // The primary scope can be absent from this table, because the policy may replace the best
  // candidate after ranking.
  out += "## Top Candidates\n\n| Scope | Score | Probability |\n|-------|-------|-------------|\n";
  for (std::size_t i = 0; i < std::min<std::size_t>(5, d.candidates.size()); ++i) {
    const auto& c = d.candidates[i];
    out += "| " + c.scope + " | " + format_fixed(c.score, 2) + " | " + percent_text(c.probability) + "% |\n";
  }
  out += "\n## File Reasons\n\n";
  // The map is unordered, so the order of these sections is not fixed; within a section the hits
  // keep their stored order.
  for (const auto& [scope, hits] : d.reasons) {
    if (hits.empty()) continue;
    out += "### " + scope + "\n";
    for (const auto& h : hits) out += "- `" + h.file + "` (" + h.rule + ": weight " + std::to_string(h.weight) + ")\n";
    out += "\n";
  }
  return out;
}

}  // namespace halvo::commit
