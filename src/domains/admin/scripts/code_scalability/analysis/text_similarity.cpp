/*
 * Rates how alike two texts are, as one minus their edit distance over the longer length. Cheap
 * length tests come first, so that the quadratic comparison runs only on texts of moderate and
 * similar size.
 */
#include "domains/admin/scripts/code_scalability/analysis/text_similarity.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "support/text/text.h"

namespace halvo::scalability {
namespace {

constexpr std::size_t kMaxCompared = 1000;

std::vector<char32_t> decode(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  // The loop relies on decode_utf8 moving pos forward, even when it yields no character and U+FFFD
  // is stored instead.
  std::size_t pos = 0;
  while (pos < s.size()) out.push_back(text::decode_utf8(s, pos).value_or(U'\uFFFD'));
  return out;
}

// Levenshtein distance with two rows. A common prefix and suffix never change
// the distance, so they are cut off first.
std::size_t edit_distance(std::vector<char32_t> a, std::vector<char32_t> b) {
  std::size_t front = 0;
  while (front < a.size() && front < b.size() && a[front] == b[front]) ++front;
  std::size_t back = 0;
  // The suffix may use only what the prefix left. For "aa" and "aaa" the prefix takes 2, so back
  // stays 0; counting further would make the lengths below wrap around.
  while (back < a.size() - front && back < b.size() - front && a[a.size() - 1 - back] == b[b.size() - 1 - back])
    ++back;
  std::span<const char32_t> x(a.data() + front, a.size() - front - back);
  std::span<const char32_t> y(b.data() + front, b.size() - front - back);
  // The shorter text becomes y, which keeps the row small.
  if (x.size() < y.size()) std::swap(x, y);
  if (y.empty()) return x.size();
  std::vector<std::uint32_t> row(y.size() + 1);
  for (std::size_t j = 0; j <= y.size(); ++j) row[j] = static_cast<std::uint32_t>(j);
  for (std::size_t i = 1; i <= x.size(); ++i) {
    // diagonal keeps the previous row's value at j - 1, which row[j - 1] has already lost.
    // "kitten" and "sitting" end at 3, a similarity of 1 - 3/7, about 0.57.
    std::uint32_t diagonal = row[0];
    row[0] = static_cast<std::uint32_t>(i);
    for (std::size_t j = 1; j <= y.size(); ++j) {
      std::uint32_t up = row[j];
      std::uint32_t cost = x[i - 1] == y[j - 1] ? 0 : 1;
      row[j] = std::min({diagonal + cost, up + 1, row[j - 1] + 1});
      diagonal = up;
    }
  }
  return row[y.size()];
}

}  // namespace

double text_similarity(std::string_view a, std::string_view b) {
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;
  const double longest = static_cast<double>(std::max(a.size(), b.size()));
  const double gap = static_cast<double>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
  // Lengths here are in bytes: 10 against 100 gives 0.9 and stops, 20 against 100 gives exactly
  // 0.8 and goes on.
  if (gap / longest > 0.8) return 0.0;

  const std::size_t ca = text::count_chars(a);
  const std::size_t cb = text::count_chars(b);
  const std::size_t cmax = std::max(ca, cb);
  const std::size_t cmin = std::min(ca, cb);
  std::size_t distance;
  // The largest possible distance stands in for a measured one. For ASCII texts the result is then
  // 0, even for two equal texts of 1001 characters.
  if (static_cast<double>(cmin) / static_cast<double>(cmax) < 0.2 || ca > kMaxCompared || cb > kMaxCompared)
    distance = cmax;
  else
    distance = edit_distance(decode(a), decode(b));
  return 1.0 - static_cast<double>(distance) / longest;
}

}  // namespace halvo::scalability
