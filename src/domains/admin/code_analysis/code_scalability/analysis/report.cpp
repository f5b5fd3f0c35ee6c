/*
 * Builds the report by appending lines to one string through a small local helper, so each line,
 * the last included, ends in a newline. The head is written even for an empty result. The four
 * blocks after it have the same shape: test the list, write a heading, then one subsection per
 * entry in stored order, closed by a blank line.
 */
#include "domains/admin/code_analysis/code_scalability/analysis/report.h"

#include <fmt/format.h>

#include "support/json/numbers.h"

namespace halvo::code_scalability {
namespace {

// Takes a fraction, not a percentage: 0.8 becomes 80.00. The percent sign is added by the caller.
std::string percent(double fraction) { return json::format_fixed(fraction * 100.0, 2); }

}  // namespace

std::string render_scalability_report(const ScalabilityResult& r) {
  std::string out;
  auto line = [&out](std::string_view s) {
    out += s;
    out += '\n';
  };
  line("# Code Scalability Analysis Report");
  line("");
  line("Generated: " + r.metadata.timestamp);
  line(fmt::format("Duration: {} seconds", r.metadata.duration));
  line(fmt::format("Files analyzed: {}", r.metadata.total_files));
  line(fmt::format("Total lines: {}", r.metadata.total_lines));
  line("");

  if (!r.duplicate_functions.empty()) {
    line("## Duplicate Functions");
    line("");
    for (const auto& d : r.duplicate_functions) {
      line("### " + d.name);
      line("Similarity: " + percent(d.similarity) + "%");
      line("Suggested refactoring: " + d.suggested_refactoring);
      line("Locations:");
      // Only the place is written, as path:line:column; the stored body of the function stays out
      // of the report. Patterns below use path:start-end instead.
      for (const auto& l : d.locations) line(fmt::format("- {}:{}:{}", l.file_path, l.line, l.column));
      line("");
    }
  }
  if (!r.similar_patterns.empty()) {
    line("## Similar Patterns");
    line("");
    for (const auto& p : r.similar_patterns) {
      line("### " + p.pattern_type);
      line("Description: " + p.description);
      line("Similarity: " + percent(p.similarity) + "%");
      line("Suggested abstraction: " + p.suggested_abstraction);
      line("Locations:");
      for (const auto& l : p.locations) line(fmt::format("- {}:{}-{}", l.file_path, l.start_line, l.end_line));
      line("");
    }
  }
  if (!r.refactoring_opportunities.empty()) {
    line("## Refactoring Opportunities");
    line("");
    for (const auto& o : r.refactoring_opportunities) {
      line("### " + o.opportunity_type);
      line("Description: " + o.description);
      // The "/5" is fixed text and the number is not checked against it, so the scale has to be
      // kept where the records are built.
      line(fmt::format("Estimated effort: {}/5", o.estimated_effort));
      line(fmt::format("Potential impact: {}/5", o.potential_impact));
      line(fmt::format("Priority: {}/5", o.priority));
      line("Suggested implementation: " + o.suggested_implementation);
      line("");
    }
  }
  if (!r.recommendations.empty()) {
    line("## Recommendations");
    line("");
    // The related files of a recommendation are not written, just as the affected files of an
    // opportunity are left out above.
    for (const auto& rec : r.recommendations) {
      line("### " + rec.title);
      line("Type: " + rec.recommendation_type);
      line("Description: " + rec.description);
      line("Estimated time: " + rec.estimated_time);
      line("Action items:");
      for (const auto& a : rec.action_items) line("- " + a);
      line("");
    }
  }
  return out;
}

}  // namespace halvo::code_scalability
