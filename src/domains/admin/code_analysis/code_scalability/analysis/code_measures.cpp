/*
 * Measures a text in one pass: lines, decision points and deepest brace nesting. Each line is
 * trimmed, then searched for fixed substrings. Nothing is parsed, so matches inside comments and
 * string literals count as well.
 */
#include "domains/admin/code_analysis/code_scalability/analysis/code_measures.h"

#include <cstdint>
#include <limits>

#include "support/text/text.h"

namespace halvo::code_scalability {
namespace {

// The line as the Unicode trim leaves it: ASCII blanks at either end are taken off here,
// the trim itself runs only where other bytes stand at an end then.
std::string_view measured_line(std::string_view line) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t begin = 0, end = line.size();
  while (begin < end && blank(line[begin])) ++begin;
  while (end > begin && blank(line[end - 1])) --end;
  line = line.substr(begin, end - begin);
  if (line.empty() || (static_cast<unsigned char>(line.front()) < 0x80 && static_cast<unsigned char>(line.back()) < 0x80))
    return line;
  return text::trim(line);
}

}  // namespace

CodeMeasures measure_code(std::string_view text) {
  CodeMeasures m;
  std::int32_t depth = 0;
  std::int32_t max_depth = 0;
  for (std::string_view raw : text::lines(text)) {
    ++m.lines;
    std::string_view line = measured_line(raw);
    auto has = [&](std::string_view s) { return line.find(s) != std::string_view::npos; };
    std::uint32_t points = 0;
    // Each test adds at most one point a line, however often it matches: `if a && b || c {` gives
    // 2, one here and one for the operators.
    if (has("if ") || has("else")) ++points;
    if (has("for ") || has("while ")) ++points;
    if (has("match ")) ++points;
    if (has("&&") || has("||")) ++points;
    m.decision_points = points > std::numeric_limits<std::uint32_t>::max() - m.decision_points
                            ? std::numeric_limits<std::uint32_t>::max()
                            : m.decision_points + points;
    // A line opens at most one level and closes at most one, the opening first: `} else {` at
    // depth 1 reaches 2, then returns to 1.
    if (has("{")) {
      if (depth < std::numeric_limits<std::int32_t>::max()) ++depth;
      if (depth > max_depth) max_depth = depth;
    }
    if (has("}") && depth > std::numeric_limits<std::int32_t>::min()) --depth;
  }
  // Starts at 0 and only rises, so the cast holds even where surplus closing braces take depth
  // below zero.
  m.max_nesting = static_cast<std::uint32_t>(max_depth);
  return m;
}

}  // namespace halvo::code_scalability
