#include "support/text/text.h"

namespace halvo::text {

std::string strip_terminal_escapes(std::string_view s) {
  constexpr char kEsc = '\x1b';
  if (s.find(kEsc) == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] != kEsc) {
      out += s[i++];
      continue;
    }
    ++i;  // the ESC
    if (i >= s.size()) break;
    const char kind = s[i];
    if (kind == '[') {
      // Control sequence: parameter and intermediate bytes (0x20-0x3F), then one final byte (0x40-0x7E).
      ++i;
      while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 && static_cast<unsigned char>(s[i]) <= 0x3F) ++i;
      if (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x40 && static_cast<unsigned char>(s[i]) <= 0x7E) ++i;
    } else if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
      // Operating-system command or string: up to BEL or ESC "\".
      ++i;
      while (i < s.size()) {
        if (s[i] == '\x07') {
          ++i;
          break;
        }
        if (s[i] == kEsc && i + 1 < s.size() && s[i + 1] == '\\') {
          i += 2;
          break;
        }
        ++i;
      }
    } else if (static_cast<unsigned char>(kind) >= 0x20 && static_cast<unsigned char>(kind) <= 0x7E) {
      // ESC with intermediates (0x20-0x2F) and a final byte: "ESC ( B", "ESC =", "ESC 7".
      while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 && static_cast<unsigned char>(s[i]) <= 0x2F) ++i;
      if (i < s.size()) ++i;
    }
  }
  return out;
}

}  // namespace halvo::text
