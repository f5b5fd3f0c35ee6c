#include "domains/admin/code_analysis/code_scalability/analysis/band_distance.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace halvo::code_scalability {
namespace {
namespace band {

using u128 = unsigned __int128;

// Four machine words, added with the carry running from `low` into `high`.
struct Quad {
  u128 low, high;
};
Quad operator&(Quad a, Quad b) { return {a.low & b.low, a.high & b.high}; }
Quad operator|(Quad a, Quad b) { return {a.low | b.low, a.high | b.high}; }
Quad operator^(Quad a, Quad b) { return {a.low ^ b.low, a.high ^ b.high}; }
Quad operator~(Quad a) { return {~a.low, ~a.high}; }
Quad operator+(Quad a, Quad b) {
  const u128 low = a.low + b.low;
  return {low, a.high + b.high + (low < a.low ? 1 : 0)};
}

template <class Word>
constexpr std::size_t kBits = sizeof(Word) * 8;

template <class Word>
Word down_one(Word x) {  // towards the lower bits, a zero coming in
  if constexpr (std::is_same_v<Word, Quad>) return {(x.low >> 1) | (x.high << 127), x.high >> 1};
  else return x >> 1;
}
template <class Word>
std::size_t lowest(const Word& x) {  // bit 0
  if constexpr (std::is_same_v<Word, Quad>) return static_cast<std::size_t>(x.low) & 1;
  else return static_cast<std::size_t>(x) & 1;
}
template <class Word>
std::size_t ones(const Word& x) {
  auto count = [](u128 w) {
    return static_cast<std::size_t>(std::popcount(static_cast<std::uint64_t>(w)) +
                                    std::popcount(static_cast<std::uint64_t>(w >> 64)));
  };
  if constexpr (std::is_same_v<Word, Quad>) return count(x.low) + count(x.high);
  else return count(x);
}
template <class Word>
Word one_at(std::size_t b) {
  if constexpr (std::is_same_v<Word, Quad>) return b < 128 ? Quad{u128{1} << b, 0} : Quad{0, u128{1} << (b - 128)};
  else return Word{1} << b;
}
template <class Word>
Word below(std::size_t b) {  // the bits under bit b; b < kBits
  if constexpr (std::is_same_v<Word, Quad>)
    return b < 128 ? Quad{(u128{1} << b) - 1, 0} : Quad{~u128{0}, (u128{1} << (b - 128)) - 1};
  else return (Word{1} << b) - 1;
}

// kBits<Word> bits of a row from bit q on.
template <class Word>
Word window(const std::uint64_t* row, std::size_t q) {
  const std::uint64_t* w = row + q / 64;
  const unsigned s = q % 64;
  auto part = [&](std::size_t k) { return (w[k] >> s) | ((w[k + 1] << 1) << (63 - s)); };
  if constexpr (std::is_same_v<Word, std::uint64_t>) return part(0);
  else if constexpr (std::is_same_v<Word, u128>) return part(0) | (u128{part(1)} << 64);
  else return Quad{part(0) | (u128{part(1)} << 64), part(2) | (u128{part(3)} << 64)};
}

// The rows and columns the text pair leaves once its common start (`front` characters)
// and end are cut off: m rows, n columns, m >= n. The band's bits stand for the cells of
// a column from the diagonal `top` (column minus row) downwards, bit 0 the highest
// row. Rows above the table are taken as its continuation upwards (row -r of column j
// holding j + r), which every cell there keeps; the cell above the band as grown by one
// from the last column, the cell entering below as one more than the one above it. No
// cell then comes out under its true value, and every cell on an alignment inside the
// band comes out exact (Myers' column step, as Hyyrö set it along a band).
//
// The vertical steps are kept one row down already, as the next column reads them, so
// that no shift lies on the path from one column to the next but that of `xv`. The
// value followed is that of the band's top cell, which grows by one a column but where
// its row's character matches or its vertical step falls; the cell on the last cell's
// diagonal is found from it and the column's steps.
//
// Every alignment crosses each column at some cell and from there needs one more edit
// per diagonal between it and the last cell's. Down a column a value falls by one a row
// at most, so no cell of the column with its way to that diagonal comes to less than
// the column's cell on it: once that cell is over `limit`, so is the distance, and the
// computing stops there.
template <class Word>
std::size_t along_band(const CharPlaces& places, std::string_view columns, std::size_t front, std::size_t m,
                       std::size_t n, std::size_t top, std::size_t limit) {
  constexpr std::size_t W = kBits<Word>;
  constexpr std::size_t kStretch = 32;  // columns between two looks at the last diagonal
  // Column 0 as column 1 reads it: rows 1 - top to 0 fall by one each, those below rise.
  Word mv = below<Word>(top);
  Word pv = ~mv;
  const Word entering = one_at<Word>(W - 1);
  // After column j, the rows from the top cell's down to the last diagonal's stand at
  // these bits.
  const Word to_diagonal = below<Word>(top + (m - n));
  std::size_t kept = 0;  // columns whose top cell did not grow
  const unsigned char* text = reinterpret_cast<const unsigned char*>(columns.data()) + front;
  std::size_t q = CharPlaces::kMargin + front - top;  // the row bit of the band's top in column 1
  std::size_t j = 0;
  auto on_diagonal = [&] { return top + j - kept + ones(pv & to_diagonal) - ones(mv & to_diagonal); };
  while (j < n) {
    for (const std::size_t end = std::min(n, j + kStretch); j < end; ++j, ++q) {
      const Word eq = window<Word>(places.row(text[j]), q);
      const Word xv = eq | mv;
      const Word xh = (((eq & pv) + pv) ^ pv) | eq;
      const Word ph = mv | ~(xh | pv);
      const Word mh = pv & xh;
      const Word xv_down = down_one(xv);
      pv = mh | ~(xv_down | ph) | entering;
      mv = ph & xv_down;
      kept += lowest(xv);
    }
    if (const std::size_t d = on_diagonal(); d > limit) return d;
  }
  return on_diagonal();
}

std::size_t common_start(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) return i + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

std::size_t common_end(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a.data() + a.size() - i - 8, 8);
    std::memcpy(&y, b.data() + b.size() - i - 8, 8);
    if (x != y) return i + static_cast<std::size_t>(std::countl_zero(x ^ y) / 8);
  }
  while (i < n && a[a.size() - 1 - i] == b[b.size() - 1 - i]) ++i;
  return i;
}

}  // namespace band
}  // namespace

std::optional<std::size_t> band_distance(std::string_view rows, const CharPlaces& places, std::string_view columns,
                                         std::size_t limit, std::size_t floor) {
  using namespace band;
  const std::size_t front = common_start(rows, columns);
  const std::size_t back = common_end(rows.substr(front), columns.substr(front));
  const std::size_t m = rows.size() - front - back;
  const std::size_t n = columns.size() - front - back;
  if (n == 0 || m - n > limit) return m;
  // An alignment within a limit keeps to the diagonals from (m - n + half) under the
  // main one to half over it: the rest of the limit, split between going out and back.
  // The narrowest band that holds the limit's answers the distance; a narrower one
  // first, where the floor leaves room for an answer within the limit that one holds
  // (exact then, as every answer at or under the band's own limit is).
  const std::size_t gap = m - n;
  auto try_band = [&](auto word, std::size_t& d) {
    using Word = decltype(word);
    constexpr std::size_t W = kBits<Word>;
    if (gap >= W) return false;
    const std::size_t band_half = (W - 1 - gap) / 2;
    const std::size_t band_limit = 2 * band_half + gap + 1;  // the largest limit leaving that half
    if (limit <= band_limit) {
      d = along_band<Word>(places, columns, front, m, n, (limit - gap) / 2, limit);
      return true;
    }
    if (floor > band_limit) return false;
    d = along_band<Word>(places, columns, front, m, n, band_half, band_limit);
    return d <= band_limit;
  };
  std::size_t d = 0;
  if (try_band(std::uint64_t{}, d) || try_band(u128{}, d) || try_band(Quad{}, d)) return d;
  return std::nullopt;
}

}  // namespace halvo::code_scalability
