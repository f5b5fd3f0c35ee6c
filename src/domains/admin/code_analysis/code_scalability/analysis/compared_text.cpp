/*
 * Keeps a view of one text with facts about it that are costly to find again. A reset clears only
 * the flags, so tables and places are refilled in the memory they already have, and counts() and
 * places() fill them on demand behind const.
 */
#include "domains/admin/code_analysis/code_scalability/analysis/compared_text.h"


#include "support/text/text.h"

namespace halvo::code_scalability {
void ComparedText::reset(std::string_view text) {
  text_ = text;
  ascii_ = text::is_ascii(text);
  chars_ = ascii_ ? text.size() : text::count_chars(text);
  counted_ = placed_ = shared_ = false;
}

void ComparedText::reset_shared(std::string_view text) {
  reset(text);
  // Must run before other threads read: counts() writes mutable members on its first call and only
  // reads them after that.
  if (chars_ <= kMaxCounted) counts();
  shared_ = true;
}

const std::array<std::uint16_t, 128>& ComparedText::counts() const {
  // Example: é is U+00E9, and 0xE9 & 0x7F is 0x69, so it is counted with "i".
  if (!counted_ && !ascii_) {
    counts_.fill(0);
    std::size_t pos = 0;
    while (pos < text_.size()) ++counts_[text::decode_utf8(text_, pos).value_or(U'\uFFFD') & 0x7F];
    counted_ = true;
  }
  if (!counted_) {
    // Four tables in turns, so that a run of one character does not wait on itself.
    std::array<std::array<std::uint32_t, 128>, 4> parts{};
    std::size_t i = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text_.data());
    for (; i + 4 <= text_.size(); i += 4) {
      ++parts[0][p[i] & 0x7F];
      ++parts[1][p[i + 1] & 0x7F];
      ++parts[2][p[i + 2] & 0x7F];
      ++parts[3][p[i + 3] & 0x7F];
    }
    // The one to three bytes left when the size is not a multiple of four.
    for (; i < text_.size(); ++i) ++parts[0][p[i] & 0x7F];
    for (std::size_t c = 0; c < 128; ++c)
      counts_[c] = static_cast<std::uint16_t>(parts[0][c] + parts[1][c] + parts[2][c] + parts[3][c]);
    counted_ = true;
  }
  return counts_;
}

const CharPlaces& ComparedText::places() const {
  if (shared_) {
    thread_local CharPlaces room;
    room.build(text_);
    return room;
  }
  if (!placed_) {
    if (!places_) places_ = std::make_unique<CharPlaces>();
    places_->build(text_);
    placed_ = true;
  }
  return *places_;
}

}  // namespace halvo::code_scalability
