#pragma once
// Where each character of an ASCII text stands, as bits: one row of bits per character
// that occurs in the text, bit p + kMargin set where the text holds that character at
// place p. kMargin zero bits lie before the text and at least as many after it, so a
// window of up to kMargin bits may start before the text or run past its end.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace halvo::code_scalability {

class CharPlaces {
 public:
  static constexpr std::size_t kMargin = 256;

  // Made for `text` (ASCII only); the memory of an earlier text is reused.
  void build(std::string_view text);

  // The row of character c: all zero for a character the text does not hold.
  const std::uint64_t* row(unsigned char c) const { return bits_.data() + start_[c & 0x7F]; }

 private:
  std::array<std::uint32_t, 128> start_{};  // where each character's row starts; 0: the zero row
  std::vector<std::uint64_t> bits_;
};

}  // namespace halvo::code_scalability
