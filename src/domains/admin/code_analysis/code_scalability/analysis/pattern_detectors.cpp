/*
 * Answers from plain text searches and keeps no state between calls, so the detectors can run in
 * any order. Two of them test the whole text for marker substrings and turn each hit into a
 * pattern record with fixed wording and a fixed similarity. The third splits the text into lines,
 * measures the distance between function lines and follows brace depth, and returns finished
 * messages instead of records.
 */
#include "domains/admin/code_analysis/code_scalability/analysis/pattern_detectors.h"

#include <fmt/format.h>

#include "support/text/text.h"

namespace halvo::code_scalability {
namespace {

bool has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The location does not tell where the marker stood: both line numbers are 1, and the content is
// the caller's label, not an excerpt.
SimilarPattern pattern(std::string_view file_path, std::string_view type, std::string_view description,
                       std::string_view content, double similarity, std::string_view abstraction) {
  return SimilarPattern{
      .pattern_type = std::string(type),
      .description = std::string(description),
      .locations = {PatternLocation{
          .file_path = std::string(file_path), .start_line = 1, .end_line = 1, .content = std::string(content)}},
      .similarity = similarity,
      .suggested_abstraction = std::string(abstraction),
  };
}

}  // namespace

std::vector<SimilarPattern> detect_control_flow_patterns(std::string_view text, std::string_view file_path) {
  std::vector<SimilarPattern> out;
  // The two parts are searched for separately, so an "else" anywhere in the text counts, even one
  // before the "if let".
  if (has(text, "if let") && has(text, "else"))
    out.push_back(pattern(file_path, "if_let_pattern", "If-let pattern detected", "if let pattern", 0.8,
                          "Consider extracting common if-let logic"));
  if (has(text, "match"))
    out.push_back(pattern(file_path, "match_pattern", "Match pattern detected", "match pattern", 0.9,
                          "Consider extracting common match logic"));
  return out;
}

std::vector<SimilarPattern> detect_error_async_patterns(std::string_view text, std::string_view file_path) {
  std::vector<SimilarPattern> out;
  if (has(text, "Result<") || has(text, "Option<"))
    out.push_back(pattern(file_path, "error_handling", "Error handling pattern detected", "error handling pattern",
                          0.7, "Consider extracting common error handling logic"));
  if (has(text, "async") || has(text, "await"))
    out.push_back(pattern(file_path, "async_pattern", "Async pattern detected", "async pattern", 0.8,
                          "Consider extracting common async logic"));
  return out;
}

std::vector<std::string> detect_long_functions(std::string_view text) {
  const auto lines = text::lines(text);
  std::vector<std::string> out;
  std::vector<std::size_t> fn_lines;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (has(lines[i], "fn ")) fn_lines.push_back(i);
  for (std::size_t k = 0; k < fn_lines.size(); ++k) {
    const std::size_t next = k + 1 < fn_lines.size() ? fn_lines[k + 1] : lines.size();
    if (next - fn_lines[k] - 1 > 50) out.push_back(fmt::format("Long function detected at line {}", fn_lines[k] + 1));
  }
  // Signed, because a text with more closing than opening lines takes the depth below zero.
  long long depth = 0;
  long long max_depth = 0;
  for (std::string_view line : lines) {
    // A line counts once for each kind of brace, however many it holds. Opening goes first: at
    // depth 3, "} else {" raises the maximum to at least 4 and then leaves the depth at 3.
    if (has(line, "{")) {
      ++depth;
      if (depth > max_depth) max_depth = depth;
    }
    if (has(line, "}")) --depth;
  }
  if (max_depth > 5) out.push_back(fmt::format("Deep nesting detected ({} levels)", max_depth));
  return out;
}

}  // namespace halvo::code_scalability
