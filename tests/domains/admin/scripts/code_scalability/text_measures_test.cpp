// Text similarity and the per-file code measures.
#include <string>

#include <gtest/gtest.h>

#include "domains/admin/scripts/code_scalability/analysis/code_measures.h"
#include "domains/admin/scripts/code_scalability/analysis/text_similarity.h"

namespace halvo::scalability {
namespace {

TEST(TextSimilarityTest, Cases) {
  struct Case {
    std::string a, b;
    double expected;
  };
  const Case cases[] = {
      {"", "", 1.0},
      {"", "x", 0.0},
      {"kitten", "mitten", 1.0 - 1.0 / 6.0},
      {"\xC3\xA9", "e", 0.5},  // one character each, two bytes against one
      {"a", "abcdefghij", 0.0},  // byte gap 0.9
      {"ab", "abcdefghij", 0.2},  // gap exactly 0.8 goes on: distance 8 over 10 bytes
      {std::string(1000, 'x'), std::string(1000, 'x'), 1.0},
      {std::string(1001, 'x'), std::string(1001, 'x'), 0.0},
      {"flaw", "lawn", 0.5},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(text_similarity(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(CodeMeasuresTest, DecisionPointsNestingAndLines) {
  struct Case {
    std::string text;
    std::uint32_t points, nesting;
    std::uint64_t lines;
  };
  const Case cases[] = {
      {"\n\n\n", 0, 0, 3},
      {"a\nb\n", 0, 0, 2},
      {"", 0, 0, 0},
      {"if x else y", 1, 0, 1},
      {"if a for b match c && d", 4, 0, 1},
      {"  while x  \n", 1, 0, 1},
      {"x if \n", 0, 0, 1},                // "if " loses its blank to the trimming
      {"{\n} else {\n}\n", 1, 2, 3},       // the middle line opens first, then closes
      {"{\n{\n} else {\n", 1, 3, 3},
      {"}\n}\n", 0, 0, 2},                 // only closing braces: maximum stays 0
      {"x if\xC2\xA0\n", 0, 0, 1},         // Unicode blanks trimmed too
  };
  for (const auto& c : cases) {
    auto m = measure_code(c.text);
    EXPECT_EQ(m.decision_points, c.points) << c.text;
    EXPECT_EQ(m.max_nesting, c.nesting) << c.text;
    EXPECT_EQ(m.lines, c.lines) << c.text;
  }
}

}  // namespace
}  // namespace halvo::scalability
