// The banded distance against the textbook table: exact wherever the distance is within
// the limit, over the limit wherever it is not, for bands of one, two and four words.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "domains/admin/code_analysis/code_scalability/analysis/band_distance.h"
#include "distance_checks.h"

namespace halvo::code_scalability {
namespace {

using testing::table_distance;

// What band_distance answers for the pair, `rows` the longer.
std::optional<std::size_t> banded(const std::string& a, const std::string& b, std::size_t limit,
                                  std::size_t floor = 0) {
  const std::string& rows = a.size() >= b.size() ? a : b;
  const std::string& columns = &rows == &a ? b : a;
  CharPlaces places;
  places.build(rows);
  return band_distance(rows, places, columns, limit, floor);
}

// Within the limit the distance `d`, over it some number over it; nothing only where the
// band for the limit is wider than four words.
void expect_agrees(const std::string& a, const std::string& b, std::size_t d, std::size_t limit, std::size_t floor,
                   const std::string& what) {
  const auto got = banded(a, b, limit, floor);
  if (!got) {
    ASSERT_GT(limit + 1, kWidestBand) << what;
    return;
  }
  if (d <= limit) {
    ASSERT_EQ(*got, d) << what << " limit " << limit;
  } else {
    ASSERT_GT(*got, limit) << what << " limit " << limit << " distance " << d;
  }
}

TEST(BandDistanceTest, Cases) {
  struct Case {
    std::string a, b;
    std::size_t limit, expected;
  };
  const std::string block(300, 'a');
  const Case cases[] = {
      {"kitten", "sitting", 3, 3},
      {"kitten", "sitting", 10, 3},
      {"abc", "abc", 0, 0},
      {"abc", "", 5, 3},                    // nothing left to walk
      {"abcdef", "abc", 3, 3},              // the rest of the limit leaves a band of one diagonal
      {"xabcdefy", "abcdef", 2, 2},         // an edit at either end, the middle cut off as common
      {"ab", "ba", 2, 2},
      {block + "b" + block, block + block, 1, 1},
      {"b" + block, block + "b", 2, 2},     // the shortest way: one out at the start, one back at the end
      {"b" + block, block + "b", 250, 2},   // the same in a band of four words
      {std::string(200, 'x') + "q", "q" + std::string(200, 'x'), 2, 2},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(table_distance(c.a, c.b), c.expected) << c.a << " / " << c.b;
    const auto got = banded(c.a, c.b, c.limit);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.expected) << c.a.size() << " / " << c.b.size() << " limit " << c.limit;
  }
  // Over the limit by one: some number over it.
  EXPECT_GT(*banded("kitten", "sitting", 2), 2u);
  EXPECT_GT(*banded("b" + block, block + "b", 1), 1u);
  // A band wider than four words is not computed here.
  EXPECT_FALSE(banded(std::string(600, 'a'), std::string(600, 'b'), 300).has_value());
}

// The only shortest alignment runs along the band's lowest (or highest) diagonal: k
// characters deleted (inserted) at the start, q inserted (deleted) at the end, the limit
// the distance k + q itself, so that one diagonal less would miss it. At the edges
// between one, two and four words, and for the first try of two words under a wider limit.
TEST(BandDistanceTest, AlignmentsAlongTheBandsEdges) {
  std::mt19937 rng(3);
  std::string core;
  for (int i = 0; i < 400; ++i) core += "abcdefgh"[rng() % 8];
  struct Case {
    std::size_t k, q, limit;
  };
  const Case cases[] = {
      {1, 1, 2},    {31, 32, 63},  {32, 32, 64},  {31, 33, 64},  {63, 63, 126}, {64, 63, 127},
      {64, 64, 128}, {63, 63, 200}, {64, 63, 200}, {63, 64, 200}, {64, 62, 255}, {100, 27, 127},
      {127, 128, 255}, {10, 0, 10},
  };
  for (const auto& c : cases) {
    const std::string deleted(c.k, 'x'), inserted(c.q, 'y');
    for (const bool low : {true, false}) {
      const std::string a = low ? deleted + core : core + deleted;
      const std::string b = low ? core + inserted : inserted + core;
      ASSERT_EQ(table_distance(a, b), c.k + c.q);
      const auto got = banded(a, b, c.limit);
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.k + c.q) << c.k << " " << c.q << " limit " << c.limit << (low ? " low" : " high");
    }
  }
}

// Texts apart by runs inserted, deleted and changed anywhere, from a small alphabet so
// that many alignments compete; each pair at limits around its distance, in every band
// width, and with the floor the caller would know (0, or the distance itself).
TEST(BandDistanceTest, AgreesWithTheTableAroundTheDistance) {
  std::mt19937 rng(51);
  const std::string alphabet = "ab{} ;\n";
  // Exact answers by the band's words (limits under 64, 128, 256), and answers over the limit.
  int exact[3] = {}, over = 0;
  for (int round = 0; round < 400; ++round) {
    auto letter = [&] { return alphabet[rng() % alphabet.size()]; };
    std::string a;
    for (std::size_t n = 1 + rng() % (round % 4 == 0 ? 60 : 900); n > 0; --n) a += letter();
    const std::string b = testing::randomly_edited(a, rng, {.most_edits = 60, .most_added = 40, .most_cut = 8, .kinds = 4}, letter);
    const std::size_t d = table_distance(a, b);
    std::vector<std::size_t> limits = {d, d + 1, d + 2, 63, 64, 127, 128, 200, 255, rng() % 256};
    if (d > 0) limits.push_back(d - 1);
    if (d > 1) limits.push_back(d - 2);
    for (std::size_t limit : limits)
      for (std::size_t floor : {std::size_t{0}, std::min(d, limit)}) {
        expect_agrees(a, b, d, limit, floor, "round " + std::to_string(round));
        if (d > limit) ++over;
        else if (limit < 256) ++exact[limit < 64 ? 0 : limit < 128 ? 1 : 2];
      }
  }
  for (int words : {0, 1, 2}) EXPECT_GT(exact[words], 300) << words;
  EXPECT_GT(over, 1000);
}

}  // namespace
}  // namespace halvo::code_scalability
