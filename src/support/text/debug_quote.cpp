// The debug form of texts: quoted, with escapes for what cannot be shown.
#include <unicode/uchar.h>

#include <fmt/format.h>

#include "support/text/text.h"

namespace halvo::text {

namespace {

// Characters shown as \u{..}: no printable form (controls, format characters,
// surrogates, private use, unassigned, line/paragraph separators, spaces other
// than the blank) or combining (Grapheme_Extend).
bool needs_unicode_escape(char32_t c) {
  const auto cp = static_cast<UChar32>(c);
  switch (u_charType(cp)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return true;
    case U_SPACE_SEPARATOR:
      return c != U' ';
    default:
      break;
  }
  return u_hasBinaryProperty(cp, UCHAR_GRAPHEME_EXTEND) != 0;
}

}  // namespace

std::string debug_quote(std::string_view raw) {
  const std::string s = from_utf8_lossy(raw);
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t start = pos;
    const char32_t c = *decode_utf8(s, pos);
    switch (c) {
      case U'"': out += "\\\""; continue;
      case U'\\': out += "\\\\"; continue;
      case U'\n': out += "\\n"; continue;
      case U'\r': out += "\\r"; continue;
      case U'\t': out += "\\t"; continue;
      case U'\0': out += "\\0"; continue;
      default: break;
    }
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else if (needs_unicode_escape(c)) {
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    } else {
      out.append(s, start, pos - start);
    }
  }
  out.push_back('"');
  return out;
}

std::string debug_optional(const std::optional<std::string>& s) {
  return s ? "Some(" + debug_quote(*s) + ")" : std::string("None");
}

std::string debug_optional(const std::optional<std::string_view>& s) {
  return s ? "Some(" + debug_quote(*s) + ")" : std::string("None");
}

}  // namespace halvo::text
