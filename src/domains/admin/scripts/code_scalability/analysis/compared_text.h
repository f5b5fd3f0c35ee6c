#pragma once
// A text made ready to be measured against many others: what every comparison would
// otherwise find out about it again (whether it is ASCII, its character count, how
// often each character occurs, where each one stands), each found on first use.
#include <array>
#include <cstdint>
#include <string_view>

#include "domains/admin/scripts/code_scalability/analysis/char_places.h"

namespace halvo::code_scalability {

class ComparedText {
 public:
  ComparedText() = default;
  explicit ComparedText(std::string_view text) { reset(text); }
  // Stands for `text` from now on, which must outlive its use here; memory is kept.
  void reset(std::string_view text);

  std::string_view text() const { return text_; }
  bool ascii() const { return ascii_; }
  std::size_t chars() const { return chars_; }
  // How often each character occurs: ASCII texts only.
  const std::array<std::uint32_t, 128>& counts() const;
  // Where each character stands: ASCII texts only.
  const CharPlaces& places() const;

 private:
  std::string_view text_;
  bool ascii_ = true;
  std::size_t chars_ = 0;
  mutable bool counted_ = false, placed_ = false;
  mutable std::array<std::uint32_t, 128> counts_{};
  mutable CharPlaces places_;
};

}  // namespace halvo::code_scalability
