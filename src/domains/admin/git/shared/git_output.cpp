/*
 * Splits and decodes the bytes git prints and converts file names to and from the form the answers
 * show. Both NUL readers share one splitter and return views into the caller's buffer, which must
 * outlive them. shown_path and path_from_shown rest on the same quoted_name test; they undo each
 * other only as long as both use it.
 */
#include "domains/admin/git/shared/git_output.h"

#include "support/text/text.h"

namespace halvo::git {

std::string decode_lossy(std::string_view bytes) { return text::from_utf8_lossy(bytes); }

std::string_view trim_white_space(std::string_view s) { return text::trim(s); }

// Returns a copy because the trimmed view points into a decoded string that dies with this
// statement.
std::string decoded_trimmed(std::string_view bytes) { return std::string(text::trim(text::from_utf8_lossy(bytes))); }

namespace {

// Every piece between NULs, the rest after the last one included.
std::vector<std::string_view> pieces(std::string_view out) {
  // There is at least one piece, even for empty input; "a", NUL, "b", NUL gives "a", "b" and an
  // empty rest.
  std::vector<std::string_view> all;
  for (;;) {
    const auto nul = out.find('\0');
    all.push_back(out.substr(0, nul));
    if (nul == std::string_view::npos) return all;
    out.remove_prefix(nul + 1);
  }
}

}  // namespace

std::vector<std::string_view> nul_listing(std::string_view out) {
  std::vector<std::string_view> entries = pieces(out);
  std::erase_if(entries, [](std::string_view entry) { return entry.empty(); });
  return entries;
}

std::vector<std::string_view> nul_records(std::string_view out, std::size_t fields, NulAt nul) {
  if (fields == 0) return {};
  std::vector<std::string_view> all = pieces(out);
  // Drops the one piece outside the fields: the rest after the last NUL, or the text before the
  // first.
  if (nul == NulAt::field_end) all.pop_back();
  else all.erase(all.begin());
  // Cuts an incomplete last record: five pieces at two fields each leave four.
  all.resize(all.size() - all.size() % fields);
  // Steps over the first field of each record only, and takes off one line break at most, so
  // breaks inside other fields survive.
  for (std::size_t first = 0; first < all.size(); first += fields)
    if (all[first].starts_with('\n')) all[first].remove_prefix(1);
  return all;
}

std::string c_quoted(std::string_view bytes) {
  static constexpr char kOctal[] = "01234567";
  std::string out = "\"";
  for (const char c : bytes) {
    // A plain char may be negative from 0x80 up, which would spoil the range test and the octal
    // index.
    const auto b = static_cast<unsigned char>(c);
    const char* named = nullptr;
    switch (b) {
      case '"': named = "\\\""; break;
      case '\\': named = "\\\\"; break;
      case '\a': named = "\\a"; break;
      case '\b': named = "\\b"; break;
      case '\t': named = "\\t"; break;
      case '\n': named = "\\n"; break;
      case '\v': named = "\\v"; break;
      case '\f': named = "\\f"; break;
      case '\r': named = "\\r"; break;
      default: break;
    }
    if (named) {
      out += named;
    } else if (b < 0x20 || b >= 0x7F) {
      out += '\\';
      // Byte 0xE9 is 233 = 3*64 + 5*8 + 1 and comes out as \351.
      out += kOctal[b >> 6];
      out += kOctal[(b >> 3) & 7];
      out += kOctal[b & 7];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::optional<std::string> c_unquoted(std::string_view quoted) {
  // The size test also refuses a single quote character, which would be its own front and back.
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
  const std::string_view inner = quoted.substr(1, quoted.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    if (c == '"') return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash with nothing after it is no escape.
    if (++i == inner.size()) return std::nullopt;
    switch (inner[i]) {
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'v': out += '\v'; break;
      case 'f': out += '\f'; break;
      case 'r': out += '\r'; break;
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      default: {
        // Three octal digits, the first 0 to 3 (one byte).
        if (i + 2 >= inner.size() || inner[i] < '0' || inner[i] > '3') return std::nullopt;
        int value = 0;
        for (std::size_t d = i; d < i + 3; ++d) {
          if (inner[d] < '0' || inner[d] > '7') return std::nullopt;
          value = value * 8 + (inner[d] - '0');
        }
        out += static_cast<char>(value);
        // Two steps here and one by the loop pass the three digits.
        i += 2;
      }
    }
  }
  return out;
}

namespace {

// The name a text stands for where it is the shown form of a quoted name:
// git's quoted form of a name that is not UTF-8, or of a name that is itself
// such a shown form. Each unquoting takes two quotes off, so this ends.
std::optional<std::string> quoted_name(std::string_view shown) {
  auto name = c_unquoted(shown);
  if (!name) return std::nullopt;
  // A quoted text around a plain UTF-8 name is nothing shown_path would produce, so it counts as a
  // name that really contains quotes.
  if (!text::is_valid_utf8(*name) || quoted_name(*name)) return name;
  return std::nullopt;
}

}  // namespace

std::string shown_path(std::string_view bytes) {
  // A file whose real name is "caf\351.txt", quotes included, is valid UTF-8 but reads as another
  // file's shown form, so it is quoted once more.
  if (text::is_valid_utf8(bytes) && !quoted_name(bytes)) return std::string(bytes);
  return c_quoted(bytes);
}

std::string path_from_shown(std::string_view shown) {
  auto name = quoted_name(shown);
  return name ? std::move(*name) : std::string(shown);
}

}  // namespace halvo::git
