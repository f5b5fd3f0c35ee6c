#pragma once
// Checking distance measures against the textbook table, on texts made apart by random
// insertions, deletions and substitutions anywhere, so that their best alignment wanders
// off the main diagonal.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace halvo::code_scalability::testing {

// The edit distance by the textbook table, over the texts' own characters.
template <class Text>
std::size_t table_distance(const Text& a, const Text& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      row[j] = std::min({diagonal + (a[i - 1] == b[j - 1] ? 0 : 1), up + 1, row[j - 1] + 1});
      diagonal = up;
    }
  }
  return row[b.size()];
}

struct EditShape {
  int most_edits;          // up to this many edits
  std::size_t most_added;  // an insertion adds a run of up to this many of one letter
  std::size_t most_cut;    // a deletion takes up to this many characters
  unsigned kinds;          // the draw picks insertion (0), deletion (1), else substitution
};

template <class Text, class Rng, class Letter>
Text randomly_edited(Text b, Rng& rng, const EditShape& shape, Letter letter) {
  for (int e = static_cast<int>(rng() % static_cast<unsigned>(shape.most_edits)); e > 0 && !b.empty(); --e) {
    const std::size_t at = rng() % b.size();
    switch (rng() % shape.kinds) {
      case 0: b.insert(at, 1 + rng() % shape.most_added, letter()); break;
      case 1: b.erase(at, 1 + rng() % shape.most_cut); break;
      default: b[at] = letter();
    }
  }
  return b;
}

}  // namespace halvo::code_scalability::testing
