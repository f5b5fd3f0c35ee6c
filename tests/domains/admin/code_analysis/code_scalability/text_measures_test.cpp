// Text similarity and the per-file code measures.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "domains/admin/code_analysis/code_scalability/analysis/code_measures.h"
#include "domains/admin/code_analysis/code_scalability/analysis/compared_text.h"
#include "domains/admin/code_analysis/code_scalability/analysis/text_similarity.h"
#include "distance_checks.h"

namespace halvo::code_scalability {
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
      {std::string(1001, 'x'), std::string(1001, 'x'), 1.0},  // equal texts of any length
      {std::string(5000, 'x'), std::string(5000, 'x'), 1.0},
      {std::string(4000, 'x') + "k" + std::string(999, 'x'), std::string(4000, 'x') + "m" + std::string(999, 'x'),
       1.0 - 1.0 / 5000.0},
      {"flaw", "lawn", 0.5},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(text_similarity(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

using testing::table_distance;

std::string utf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Texts of ASCII only and texts with other characters are measured on two roads (bytes,
// decoded characters): both against the table.
TEST(TextSimilarityTest, AgreesWithTheDistanceTableOnRandomTexts) {
  for (const std::u32string alphabet : {U"ab{} \u00e9\u00fc", U"ab{} ;x"}) {
  std::mt19937 rng(7);
  int compared = 0;
  for (int round = 0; round < 400; ++round) {
    auto random_text = [&](std::size_t n) {
      std::u32string s;
      for (std::size_t i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
      return s;
    };
    const std::size_t n = 1 + rng() % (round < 300 ? 150 : 1000);
    std::u32string a = random_text(n);
    std::u32string b = a;
    for (int e = static_cast<int>(rng() % 20); e > 0 && !b.empty(); --e) b[rng() % b.size()] = alphabet[rng() % alphabet.size()];
    if (rng() % 2) b = b.substr(std::min<std::size_t>(b.size(), rng() % 5)) + random_text(rng() % 5);
    const std::string x = utf8(a), y = utf8(b);
    const double expected = 1.0 - static_cast<double>(table_distance(a, b)) / static_cast<double>(std::max(x.size(), y.size()));
    const double gap = std::abs(static_cast<double>(x.size()) - static_cast<double>(y.size())) / std::max(x.size(), y.size());
    if (gap > 0.8 || std::min(a.size(), b.size()) * 5 < std::max(a.size(), b.size()) || std::max(a.size(), b.size()) > 1000 || b.empty())
      continue;  // the shortcuts answer those
    ASSERT_DOUBLE_EQ(text_similarity(x, y), expected) << round;
    // Asked for a threshold, the measure is the same where it reaches it, else under it.
    for (double threshold : {0.5, 0.8, 0.9, expected}) {
      const double reaching = text_similarity_reaching(x, y, threshold);
      if (expected >= threshold)
        ASSERT_EQ(reaching, expected) << round << " at " << threshold;
      else
        ASSERT_LT(reaching, threshold) << round << " at " << threshold;
    }
    ++compared;
  }
  EXPECT_GT(compared, 350);
  }
}

// Long texts apart by insertions, deletions and substitutions anywhere, so that the best
// alignment wanders off the main diagonal: where the measure reaches the threshold it is
// the table's exactly, also when the threshold is the measure itself.
TEST(TextSimilarityTest, LongTextsWithShiftedAlignmentsAgreeWithTheTable) {
  std::mt19937 rng(23);
  const std::u32string alphabet = U"abcd{} ;\né";
  int banded = 0;
  for (int round = 0; round < 160; ++round) {
    const bool ascii = round % 4 != 0;
    auto letter = [&] { return alphabet[rng() % (alphabet.size() - (ascii ? 1 : 0))]; };
    std::u32string a;
    for (std::size_t n = 200 + rng() % 800; n > 0; --n) a += letter();
    const std::u32string b = testing::randomly_edited(a, rng, {.most_edits = 80, .most_added = 3, .most_cut = 3, .kinds = 3}, letter);
    const std::string x = utf8(a), y = utf8(b);
    if (std::max(a.size(), b.size()) > 1000 || b.empty()) continue;
    const double expected =
        1.0 - static_cast<double>(table_distance(a, b)) / static_cast<double>(std::max(x.size(), y.size()));
    for (double threshold : {0.6, 0.8, 0.9, expected}) {
      const double reaching = text_similarity_reaching(x, y, threshold);
      if (expected >= threshold)
        ASSERT_EQ(reaching, expected) << round << " at " << threshold;
      else
        ASSERT_LT(reaching, threshold) << round << " at " << threshold;
    }
    if (expected >= 0.8 && a.size() > 500) ++banded;
  }
  EXPECT_GT(banded, 20);
}

// Texts past 1000 characters, up to the longest body the duplicate search compares, are
// measured as short ones are: the table's distance over the larger byte length, on both
// roads, within a threshold or not.
TEST(TextSimilarityTest, LongTextsAreMeasuredByTheTable) {
  std::mt19937 rng(31);
  const std::u32string alphabet = U"abcd{} ;\n\u00e9";
  for (int round = 0; round < 12; ++round) {
    const bool ascii = round % 3 != 0;
    auto letter = [&] { return alphabet[rng() % (alphabet.size() - (ascii ? 1 : 0))]; };
    std::u32string a;
    for (std::size_t n = 1001 + rng() % (round < 10 ? 2000 : 3900); n > 0; --n) a += letter();
    const std::u32string b = testing::randomly_edited(a, rng, {.most_edits = 300, .most_added = 3, .most_cut = 3, .kinds = 3}, letter);
    const std::string x = utf8(a), y = utf8(b);
    const double expected =
        1.0 - static_cast<double>(table_distance(a, b)) / static_cast<double>(std::max(x.size(), y.size()));
    ASSERT_DOUBLE_EQ(text_similarity(x, y), expected) << round;
    for (double threshold : {0.8, 0.9, expected}) {
      const double reaching = text_similarity_reaching(x, y, threshold);
      if (expected >= threshold)
        ASSERT_EQ(reaching, expected) << round << " at " << threshold;
      else
        ASSERT_LT(reaching, threshold) << round << " at " << threshold;
    }
  }
}

// Texts made ready once for the many pairs a duplicate search measures them in, as the
// search's threads share them: the same measure as the plain one, against the table, on
// close pairs and on pairs whose distance lies anywhere from just over the threshold's
// limit to far beyond it (a long distance is given up part way along the table), short
// and long, of ASCII only and with other characters (which the counts take by their
// lowest bits).
TEST(TextSimilarityTest, TextsMadeReadyForManyPairsAgreeWithTheTable) {
  std::mt19937 rng(41);
  const std::u32string alphabet = U"abcd{} ;\n\u00e9\u0161";
  struct Shape {
    std::size_t shortest, spread;  // characters of the first text
    int most_edits;
  };
  const Shape shapes[] = {{20, 200, 40}, {200, 800, 300}, {1001, 2500, 900}};
  int over = 0, within = 0;
  for (const Shape& shape : shapes) {
    for (int round = 0; round < 24; ++round) {
      const bool ascii = round % 3 != 0;
      auto letter = [&] { return alphabet[rng() % (alphabet.size() - (ascii ? 2 : 0))]; };
      std::u32string a;
      for (std::size_t n = shape.shortest + rng() % shape.spread; n > 0; --n) a += letter();
      const std::u32string b =
          testing::randomly_edited(a, rng, {.most_edits = shape.most_edits, .most_added = 3, .most_cut = 3, .kinds = 3}, letter);
      if (b.empty()) continue;
      const std::string x = utf8(a), y = utf8(b);
      ComparedText tx, ty;
      tx.reset_shared(x);
      ty.reset_shared(y);
      const double expected = text_similarity(x, y);
      ASSERT_EQ(pair_similarity(tx, ty, 0.8, PairMeasure::full), expected) << round;
      if (std::min(a.size(), b.size()) * 5 >= std::max(a.size(), b.size()) && std::max(x.size(), y.size()) <= 5000) {
        ASSERT_DOUBLE_EQ(expected, 1.0 - static_cast<double>(table_distance(a, b)) /
                                             static_cast<double>(std::max(x.size(), y.size())))
            << round;
      }
      for (double threshold : {0.5, 0.8, 0.95, expected}) {
        const double reaching = pair_similarity(tx, ty, threshold, PairMeasure::bounded);
        if (expected >= threshold) {
          ASSERT_EQ(reaching, expected) << round << " at " << threshold;
          ++within;
        } else {
          ASSERT_LT(reaching, threshold) << round << " at " << threshold;
          ++over;
        }
      }
    }
  }
  EXPECT_GT(over, 40);
  EXPECT_GT(within, 80);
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
      {"x if \xC2\xA0 \n", 0, 0, 1},       // ASCII and Unicode blanks in turn
      {"\xC2\xA0 \tif x\n", 1, 0, 1},      // at the start as well
      {"x if\t\v\f\r\n", 0, 0, 1},          // every ASCII blank
      {"x if \xFF\n", 1, 0, 1},             // a byte that is no character ends the trim
      {" \t \n", 0, 0, 1},
  };
  for (const auto& c : cases) {
    auto m = measure_code(c.text);
    EXPECT_EQ(m.decision_points, c.points) << c.text;
    EXPECT_EQ(m.max_nesting, c.nesting) << c.text;
    EXPECT_EQ(m.lines, c.lines) << c.text;
  }
}

}  // namespace
}  // namespace halvo::code_scalability
