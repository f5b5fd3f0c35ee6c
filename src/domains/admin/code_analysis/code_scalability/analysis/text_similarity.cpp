#include "domains/admin/code_analysis/code_scalability/analysis/text_similarity.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "domains/admin/code_analysis/code_scalability/analysis/band_distance.h"
#include "support/text/text.h"

namespace halvo::code_scalability {
namespace {

std::vector<char32_t> decode(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) out.push_back(text::decode_utf8(s, pos).value_or(U'\uFFFD'));
  return out;
}

// A floor under the edit distance of two ASCII texts from their character counts alone:
// an insertion or deletion changes one count by one, a substitution two counts by one
// each in opposite directions, so at least as many edits are needed as the larger of the
// surplus of a over b and of b over a, summed over the characters.
std::size_t count_floor(std::string_view a, std::string_view b) {
  std::array<std::int32_t, 128> counts{};
  for (const char c : a) ++counts[static_cast<unsigned char>(c)];
  for (const char c : b) --counts[static_cast<unsigned char>(c)];
  std::size_t surplus_a = 0, surplus_b = 0;
  for (const std::int32_t n : counts) {
    if (n > 0) surplus_a += static_cast<std::size_t>(n);
    else surplus_b += static_cast<std::size_t>(-n);
  }
  return std::max(surplus_a, surplus_b);
}

// The same from the counts of texts made ready: the two surpluses differ by the
// difference of the lengths and add up to the counts' differences, summed eight
// counts at a time (no lane can pass the sum of both lengths).
// Characters above ASCII are counted by their lowest seven bits: a floor for the texts
// with those characters taken as one, which no edit of the texts themselves goes under.
std::size_t count_floor(const ComparedText& a, const ComparedText& b) {
  const std::size_t la = a.chars(), lb = b.chars();
  using Lanes = std::uint16_t __attribute__((vector_size(16)));
  const auto* x = a.counts().data();
  const auto* y = b.counts().data();
  Lanes sum{};
  for (std::size_t c = 0; c < 128; c += 8) {
    Lanes u, v;
    std::memcpy(&u, x + c, sizeof u);
    std::memcpy(&v, y + c, sizeof v);
    sum += u > v ? u - v : v - u;
  }
  std::size_t apart = 0;
  for (int k = 0; k < 8; ++k) apart += sum[k];
  return (apart + (la > lb ? la - lb : lb - la)) / 2;
}

// Levenshtein distance, bit-parallel (Myers' algorithm in Hyyrö's block form):
// one machine word carries 64 rows of a column of the distance table, so a
// column costs a few operations per 64 characters of the shorter text. A
// common prefix and suffix never change the distance and are cut off first.
// Texts of ASCII only are compared as their bytes, others as their decoded characters;
// both give the same distance for ASCII.
// With a `limit`, a distance known to exceed it is answered by some number above the
// limit, found with less work: on long texts only a band around the main diagonal is
// computed, on short ones the computing stops once the score cannot come back within
// the limit (each further column moves it by one at most).
template <class Char>
std::size_t edit_distance(std::span<const Char> a_all, std::span<const Char> b_all,
                          std::size_t limit = SIZE_MAX) {
  std::size_t front = 0;
  while (front < a_all.size() && front < b_all.size() && a_all[front] == b_all[front]) ++front;
  std::size_t back = 0;
  while (back < a_all.size() - front && back < b_all.size() - front &&
         a_all[a_all.size() - 1 - back] == b_all[b_all.size() - 1 - back])
    ++back;
  std::span<const Char> text(a_all.data() + front, a_all.size() - front - back);
  std::span<const Char> pattern(b_all.data() + front, b_all.size() - front - back);
  if (text.size() < pattern.size()) std::swap(text, pattern);
  const std::size_t m = pattern.size();
  if (m == 0) return text.size();
  if (text.size() - m > limit) return text.size() - m;

  const std::size_t blocks = (m + 63) / 64;
  // Where each character of the pattern stands, as bits per block. The tables are the
  // thread's own and kept between calls; only the rows the pattern set are cleared after.
  thread_local std::vector<std::uint64_t> ascii, zero_bits, pv, mv;
  if (ascii.size() < 128 * blocks) ascii.assign(128 * blocks, 0);
  std::vector<std::pair<char32_t, std::vector<std::uint64_t>>> others;
  for (std::size_t i = 0; i < m; ++i) {
    const char32_t c = static_cast<char32_t>(pattern[i]);
    std::uint64_t* bits;
    if (c < 128) {
      bits = &ascii[c * blocks];
    } else {
      auto it = std::find_if(others.begin(), others.end(), [c](const auto& o) { return o.first == c; });
      if (it == others.end()) {
        others.emplace_back(c, std::vector<std::uint64_t>(blocks, 0));
        it = std::prev(others.end());
      }
      bits = it->second.data();
    }
    bits[i / 64] |= std::uint64_t{1} << (i % 64);
  }
  zero_bits.assign(blocks, 0);
  pv.assign(blocks, ~std::uint64_t{0});
  mv.assign(blocks, 0);
  const std::uint64_t last_bit = std::uint64_t{1} << ((m - 1) % 64);
  auto eq_of = [&](Char ch) {
    const char32_t c = static_cast<char32_t>(ch);
    if (c < 128) return static_cast<const std::uint64_t*>(&ascii[c * blocks]);
    for (const auto& o : others)
      if (o.first == c) return static_cast<const std::uint64_t*>(o.second.data());
    return static_cast<const std::uint64_t*>(zero_bits.data());
  };
  // One block of one column: the carry in is how the value above the block's top row
  // changed from the last column, the answer how its bottom row's value changed.
  auto step = [&](std::size_t b, std::uint64_t eq, int carry) {
    const std::uint64_t p = pv[b];
    const std::uint64_t n = mv[b];
    const std::uint64_t xv = eq | n;
    if (carry < 0) eq |= 1;
    const std::uint64_t xh = (((eq & p) + p) ^ p) | eq;
    std::uint64_t ph = n | ~(xh | p);
    std::uint64_t mh = p & xh;
    const std::uint64_t high = b + 1 == blocks ? last_bit : std::uint64_t{1} << 63;
    const int out = (ph & high) ? 1 : (mh & high) ? -1 : 0;
    ph <<= 1;
    mh <<= 1;
    if (carry < 0) mh |= 1;
    else if (carry > 0) ph |= 1;
    pv[b] = mh | ~(xv | ph);
    mv[b] = ph & xv;
    return out;
  };

  std::size_t score = m;
  const std::size_t n = text.size();
  // Every alignment crosses column j at some cell and from there needs one more edit per
  // diagonal between that cell's and the last cell's; down a column a value changes by
  // one a row at most. So the distance is never under the value of column j's cell on
  // the last cell's diagonal (row j - (n - m)), worked out here from the value `at` of
  // the bottom row of block b, which holds that row: once that is over the limit, so is
  // the distance. Nothing while the cell lies above the table.
  constexpr std::size_t kStretch = 32;  // columns between two looks at the last diagonal
  auto on_diagonal = [&](std::size_t j, std::size_t b, std::size_t at) -> std::size_t {
    const std::size_t row = j - (n - m);  // 1-based; its vertical step is bit row - 1
    const std::size_t bit = (row - 1) % 64;
    std::uint64_t below = bit == 63 ? 0 : ~std::uint64_t{0} << (bit + 1);
    if (b + 1 == blocks && m % 64 != 0) below &= (std::uint64_t{1} << (m % 64)) - 1;
    const auto rises = static_cast<long long>(std::popcount(pv[b] & below));
    const auto falls = static_cast<long long>(std::popcount(mv[b] & below));
    return static_cast<std::size_t>(static_cast<long long>(at) - rises + falls);
  };
  // Within a limit, an alignment keeps to the diagonals near the main one: in column j
  // only rows j - below to j + above can lie on it. Only the blocks holding those rows
  // are computed. A block left behind above is taken to grow by one per column, one
  // joining from below to grow by one per row: neither is less than the true value, so
  // no value comes out less than its true one, and those on an alignment within the
  // limit come out exact. A distance over the limit comes out over it.
  const std::size_t below = limit == SIZE_MAX ? 0 : (limit + (n - m)) / 2;
  const std::size_t above = limit == SIZE_MAX ? 0 : (limit - (n - m)) / 2;
  if (limit != SIZE_MAX && (below + above) / 64 + 3 < blocks) {
    thread_local std::vector<std::size_t> bottom;  // each block's bottom row value, last column
    bottom.assign(blocks, 0);
    auto rows_in = [&](std::size_t b) { return b + 1 == blocks ? m - 64 * b : std::size_t{64}; };
    std::size_t first = 0, last = 0;
    bottom[0] = rows_in(0);
    std::size_t j = 0;
    auto reach = [&] {  // the blocks of column j's lowest rows join
      const std::size_t lowest = std::min(blocks - 1, (j + above) / 64);
      while (last < lowest) {
        ++last;
        bottom[last] = bottom[last - 1] + rows_in(last);
      }
    };
    reach();
    for (const Char ch : text) {
      ++j;
      reach();
      while (first < last && 64 * (first + 1) + below < j) ++first;
      const std::uint64_t* eq_bits = eq_of(ch);
      int carry = 1;
      for (std::size_t b = first; b <= last; ++b) {
        carry = step(b, eq_bits[b], carry);
        bottom[b] = static_cast<std::size_t>(static_cast<long long>(bottom[b]) + carry);
      }
      if (j % kStretch == 0 && j > n - m) {
        // The cell counts where its block is computed: there it is exact when its true
        // value is within the limit, since every way to it within the limit stays in
        // the computed diagonals.
        const std::size_t b = (j - (n - m) - 1) / 64;
        if (b >= first && b <= last) {
          const std::size_t d = on_diagonal(j, b, bottom[b]);
          if (d > limit) {
            score = d;
            goto done;
          }
        }
      }
    }
    score = bottom[blocks - 1];
  } else {
    std::size_t left = n;  // columns still to come
    thread_local std::vector<std::size_t> bottom;  // each block's bottom row value
    const bool looking = limit != SIZE_MAX && blocks > 1;
    if (looking) {
      bottom.resize(blocks);
      for (std::size_t b = 0; b < blocks; ++b) bottom[b] = std::min(m, 64 * (b + 1));
    }
    std::size_t j = 0;
    for (const Char ch : text) {
      const std::uint64_t* eq_bits = eq_of(ch);
      int carry = 1;  // the top row grows by one per column
      if (looking) {
        for (std::size_t b = 0; b < blocks; ++b) {
          carry = step(b, eq_bits[b], carry);
          bottom[b] = static_cast<std::size_t>(static_cast<long long>(bottom[b]) + carry);
        }
      } else {
        for (std::size_t b = 0; b < blocks; ++b) carry = step(b, eq_bits[b], carry);
      }
      score = static_cast<std::size_t>(static_cast<long long>(score) + carry);
      --left;
      if (score > left && score - left > limit) break;
      ++j;
      if (looking && j % kStretch == 0 && j > n - m) {
        const std::size_t b = (j - (n - m) - 1) / 64;
        if (const std::size_t d = on_diagonal(j, b, bottom[b]); d > limit) {
          score = d;
          break;
        }
      }
    }
  }
done:
  for (std::size_t i = 0; i < m; ++i) {
    const char32_t c = static_cast<char32_t>(pattern[i]);
    if (c < 128) ascii[c * blocks + i / 64] = 0;
  }
  return score;
}

// How far two texts agree from a[i] and b[j] on: ASCII texts eight bytes at a time.
template <class Char>
std::size_t agreeing(std::span<const Char> a, std::size_t i, std::span<const Char> b, std::size_t j) {
  const std::size_t start = i;
  if constexpr (sizeof(Char) == 1) {
    while (i + 8 <= a.size() && j + 8 <= b.size()) {
      std::uint64_t x, y;
      std::memcpy(&x, a.data() + i, 8);
      std::memcpy(&y, b.data() + j, 8);
      if (x != y) return i - start + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
      i += 8;
      j += 8;
    }
  }
  while (i < a.size() && j < b.size() && a[i] == b[j]) {
    ++i;
    ++j;
  }
  return i - start;
}

// The edit distance where it is at most `limit`, found by walking the diagonals of the
// distance table (Ukkonen, Landau and Vishkin): after d edits, how far each diagonal
// reaches, each reach then running on as long as the texts agree. Close texts cost about
// d * d steps, not a pass over the whole table. Diagonals from which the last cell
// cannot be reached within the limit are left out. Over the limit: nothing.
template <class Char>
std::optional<std::size_t> diagonal_distance(std::span<const Char> a, std::span<const Char> b, std::size_t limit) {
  const auto n = static_cast<std::ptrdiff_t>(a.size());
  const auto m = static_cast<std::ptrdiff_t>(b.size());
  const auto lim = static_cast<std::ptrdiff_t>(limit);
  const std::ptrdiff_t target = m - n;  // the diagonal of the last cell
  if (std::abs(target) > lim) return std::nullopt;
  constexpr std::ptrdiff_t kNone = PTRDIFF_MIN / 2;
  // Reach per diagonal k (j - i), stored at k + offset: the row i, the column then i + k.
  const std::ptrdiff_t offset = lim + 2;
  thread_local std::vector<std::ptrdiff_t> last_round, this_round;
  last_round.assign(static_cast<std::size_t>(2 * offset + 1), kNone);
  this_round.assign(static_cast<std::size_t>(2 * offset + 1), kNone);
  last_round[static_cast<std::size_t>(offset)] = static_cast<std::ptrdiff_t>(agreeing(a, 0, b, 0));
  if (target == 0 && last_round[static_cast<std::size_t>(offset)] >= n) return 0;
  for (std::ptrdiff_t d = 1; d <= lim; ++d) {
    const std::ptrdiff_t lo = std::max({-n, -d, target - (lim - d)});
    const std::ptrdiff_t hi = std::min({m, d, target + (lim - d)});
    for (std::ptrdiff_t k = std::max(lo - 2, -offset); k <= std::min(hi + 2, offset); ++k)
      this_round[static_cast<std::size_t>(k + offset)] = kNone;
    for (std::ptrdiff_t k = lo; k <= hi; ++k) {
      const std::size_t at = static_cast<std::size_t>(k + offset);
      // A substitution stays on the diagonal, a deletion comes from the one above,
      // an insertion from the one below.
      std::ptrdiff_t i = std::max({last_round[at] + 1, last_round[at + 1] + 1, last_round[at - 1]});
      if (i < std::max<std::ptrdiff_t>(0, -k)) continue;
      i = std::min({i, n, m - k});
      i += static_cast<std::ptrdiff_t>(agreeing(a, static_cast<std::size_t>(i), b, static_cast<std::size_t>(i + k)));
      this_round[at] = i;
      if (k == target && i >= n) return static_cast<std::size_t>(d);
    }
    std::swap(last_round, this_round);
  }
  return std::nullopt;
}

// The distance within `limit` as edit_distance with that limit gives it: close texts by
// the diagonal walk, which does not pay off for distances beyond kDiagonalReach; the
// others by the bit-parallel table, for ASCII texts along the band of diagonals the
// limit leaves where that fits a few words.
constexpr std::size_t kDiagonalReach = 40;
// `floor`: a number the distance is known not to be under.
template <class Char>
std::size_t bounded_distance(std::span<const Char> a, std::span<const Char> b, std::size_t limit,
                             std::size_t floor) {
  if (floor <= kDiagonalReach) {
    if (auto d = diagonal_distance(a, b, std::min(limit, kDiagonalReach))) return *d;
    if (limit <= kDiagonalReach) return limit + 1;
  }
  return edit_distance(a, b, limit);
}

std::span<const unsigned char> bytes(std::string_view s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

std::size_t bounded_ascii_distance(const ComparedText& a, const ComparedText& b, std::size_t limit,
                                   std::size_t floor) {
  if (floor <= kDiagonalReach) {
    if (auto d = diagonal_distance(bytes(a.text()), bytes(b.text()), std::min(limit, kDiagonalReach))) return *d;
    if (limit <= kDiagonalReach) return limit + 1;
  }
  const ComparedText& rows = a.text().size() >= b.text().size() ? a : b;
  const ComparedText& columns = &rows == &a ? b : a;
  if (auto d = band_distance(rows.text(), rows.places(), columns.text(), limit, floor)) return *d;
  return edit_distance(bytes(a.text()), bytes(b.text()), limit);
}

}  // namespace

namespace {

// The measure, computed in full only when it can reach `threshold`. `ready`: the texts
// are made ready for many pairs, so their counts are worth keeping.
double similarity(const ComparedText& ta, const ComparedText& tb, std::optional<double> threshold, bool ready) {
  const std::string_view a = ta.text(), b = tb.text();
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;
  const double longest = static_cast<double>(std::max(a.size(), b.size()));
  const double gap = static_cast<double>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
  if (gap / longest > 0.8) return 0.0;

  const bool ascii = ta.ascii() && tb.ascii();
  const std::size_t ca = ta.chars();
  const std::size_t cb = tb.chars();
  const std::size_t cmax = std::max(ca, cb);
  const std::size_t cmin = std::min(ca, cb);
  std::size_t distance;
  if (static_cast<double>(cmin) / static_cast<double>(cmax) < 0.2)
    distance = cmax;
  else {
    // The largest distance whose measure still reaches the threshold, by the same
    // arithmetic as the answer.
    std::size_t limit = SIZE_MAX;
    std::size_t floor = cmax - cmin;  // each character one text has more takes an edit
    if (threshold) {
      auto reaches = [&](std::size_t d) { return 1.0 - static_cast<double>(d) / longest >= *threshold; };
      if (!reaches(0)) return 0.0;
      std::size_t d = static_cast<std::size_t>(std::max(0.0, (1.0 - *threshold) * longest));
      while (d > 0 && !reaches(d)) --d;
      while (reaches(d + 1) && d + 1 <= cmax) ++d;
      limit = d;
      // A pair whose lengths, or else whose counts, alone need more edits cannot reach
      // the threshold.
      if (floor > limit) return 0.0;
      if (ready && ta.chars() <= ComparedText::kMaxCounted && tb.chars() <= ComparedText::kMaxCounted)
        floor = count_floor(ta, tb);
      else if (ascii)
        floor = count_floor(a, b);
      if (floor > limit) return 0.0;
    }
    if (ascii) {
      distance = threshold ? bounded_ascii_distance(ta, tb, limit, floor) : edit_distance(bytes(a), bytes(b));
    } else {
      const auto da = decode(a), db = decode(b);
      const std::span<const char32_t> x(da), y(db);
      distance = threshold ? bounded_distance(x, y, limit, floor) : edit_distance(x, y);
    }
    if (distance > limit) return 0.0;
  }
  return 1.0 - static_cast<double>(distance) / longest;
}

// The texts of a call by their views, made ready in the thread's own room.
double similarity(std::string_view a, std::string_view b, std::optional<double> threshold) {
  thread_local ComparedText ta, tb;
  ta.reset(a);
  tb.reset(b);
  return similarity(ta, tb, threshold, false);
}

}  // namespace

double text_similarity(std::string_view a, std::string_view b) { return similarity(a, b, std::nullopt); }

double text_similarity_reaching(std::string_view a, std::string_view b, double threshold) {
  return similarity(a, b, threshold);
}

double pair_similarity(std::string_view a, std::string_view b, double threshold, PairMeasure measure) {
  return measure == PairMeasure::bounded ? text_similarity_reaching(a, b, threshold) : text_similarity(a, b);
}

double pair_similarity(const ComparedText& a, const ComparedText& b, double threshold, PairMeasure measure) {
  return similarity(a, b, measure == PairMeasure::bounded ? std::optional<double>(threshold) : std::nullopt, true);
}

}  // namespace halvo::code_scalability
