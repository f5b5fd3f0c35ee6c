#include "domains/admin/code_analysis/code_scalability/analysis/char_places.h"

#include <algorithm>

namespace halvo::code_scalability {

void CharPlaces::build(std::string_view text) {
  // The margin before the text, the text, the margin after it and one word more, so
  // that a window's last word may always be read together with the one after it.
  const std::size_t words = (kMargin + text.size() + kMargin) / 64 + 2;
  start_.fill(0);
  std::size_t rows = 1;
  for (const char c : text) {
    std::uint32_t& at = start_[static_cast<unsigned char>(c) & 0x7F];
    if (at == 0) at = static_cast<std::uint32_t>(rows++ * words);
  }
  bits_.assign(rows * words, 0);
  for (std::size_t p = 0; p < text.size(); ++p) {
    const std::size_t bit = p + kMargin;
    bits_[start_[static_cast<unsigned char>(text[p]) & 0x7F] + bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
}

}  // namespace halvo::code_scalability
