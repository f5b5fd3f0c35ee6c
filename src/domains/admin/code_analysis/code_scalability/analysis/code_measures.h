#pragma once
// Plain-text measures of one source file, line by line (keywords inside
// comments and strings count like any other text):
//   decision points  per trimmed line, 1 each for "if " or "else", "for " or
//                    "while ", "match ", "&&" or "||" (at most 4 a line);
//   nesting          the deepest brace depth: a line holding "{" opens one
//                    level, then a line holding "}" closes one (the depth may
//                    go below 0);
//   lines            cut at "\n", no line after a final break.
#include <cstdint>
#include <string_view>

namespace halvo::code_scalability {

struct CodeMeasures {
  std::uint32_t decision_points = 0;
  std::uint32_t max_nesting = 0;
  std::uint64_t lines = 0;
};

CodeMeasures measure_code(std::string_view text);

}  // namespace halvo::code_scalability
