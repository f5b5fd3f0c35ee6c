#pragma once
// A text made ready to be measured against many others: what every comparison would
// otherwise find out about it again (whether it is ASCII, its character count, how
// often each character occurs, where each one stands), each found on first use.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "domains/admin/code_analysis/code_scalability/analysis/char_places.h"

namespace halvo::code_scalability {

class ComparedText {
 public:
  ComparedText() = default;
  explicit ComparedText(std::string_view text) { reset(text); }
  // Stands for `text` from now on, which must outlive its use here; memory is kept.
  void reset(std::string_view text);
  // The same for a text that threads read at once from now on: its counts are found
  // here, and its places are built anew on each use, in the calling thread's own room,
  // valid until that thread's next use of places() of any such text.
  void reset_shared(std::string_view text);

  std::string_view text() const { return text_; }
  bool ascii() const { return ascii_; }
  std::size_t chars() const { return chars_; }
  // How often each character occurs, a character above ASCII counted with the one of
  // its lowest seven bits: texts of at most kMaxCounted characters only (so that two
  // texts' counts apart add up to no more than 16 bits hold).
  static constexpr std::size_t kMaxCounted = 32767;
  const std::array<std::uint16_t, 128>& counts() const;
  // Where each character stands: ASCII texts only.
  const CharPlaces& places() const;

 private:
  std::string_view text_;
  bool ascii_ = true;
  std::size_t chars_ = 0;
  bool shared_ = false;
  mutable bool counted_ = false, placed_ = false;
  alignas(16) mutable std::array<std::uint16_t, 128> counts_{};
  mutable std::unique_ptr<CharPlaces> places_;  // made on first use: a shared text never uses its own
};

}  // namespace halvo::code_scalability
