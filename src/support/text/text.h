#pragma once
// Text helpers on UTF-8 strings: Unicode case mapping and trimming, lossy
// decoding, the debug quoting of texts, percent and form encoding.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvo::text {

// Full Unicode case mapping, independent of any locale ("ÉCOLE" -> "école",
// "straße" -> "STRASSE", a final capital sigma lowers to "ς"). Invalid UTF-8
// is decoded lossily first.
std::string to_lower(std::string_view s);
std::string to_upper(std::string_view s);
// ASCII-only case mapping; other bytes stay as they are.
std::string to_ascii_lower(std::string_view s);
std::string to_ascii_upper(std::string_view s);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

// Characters with the Unicode White_Space property (tab, line feed, blank,
// U+00A0, U+3000, ...).
bool is_white_space(char32_t c);
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);
bool is_blank(std::string_view s);  // empty or only white space
bool is_digits(std::string_view s);  // one or more ASCII digits, nothing else

// UTF-8 checks and decoding. Every invalid sequence (the longest prefix of a
// well-formed sequence, or one byte) becomes U+FFFD.
bool is_valid_utf8(std::string_view bytes);
bool is_ascii(std::string_view bytes);  // no byte of 0x80 or above
std::string from_utf8_lossy(std::string_view bytes);
// Decodes one code point at `pos` and advances past it; for an invalid
// sequence nullopt, with `pos` moved past the invalid part (at least one byte).
std::optional<char32_t> decode_utf8(std::string_view s, std::size_t& pos);
void append_utf8(std::string& out, char32_t c);
std::size_t count_chars(std::string_view s);  // code points of (lossily decoded) s

// The debug form of a text: in double quotes, with \" \\ \n \r \t \0 and
// \u{hex} for other characters that have no printable form (controls, format
// characters, separators other than the blank, unassigned and private-use code
// points, combining marks).
std::string debug_quote(std::string_view s);
// Some("...") or None.
std::string debug_optional(const std::optional<std::string>& s);
std::string debug_optional(const std::optional<std::string_view>& s);

// The value of one hexadecimal digit, either case; -1 for any other byte.
constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// RFC 3986: A-Z a-z 0-9 - . _ ~ stay, every other byte becomes %XX (upper-case hex).
std::string percent_encode(std::string_view s);
// %XX sequences decoded to bytes; a '%' without two hex digits stays as it is.
std::string percent_decode(std::string_view s);

// application/x-www-form-urlencoded. Encoding keeps A-Z a-z 0-9 * - . _, writes
// a blank as '+' and every other byte as %XX. Decoding reads '+' as a blank,
// decodes %XX and decodes the bytes as UTF-8 lossily.
std::string form_encode(std::string_view s);
std::string form_decode(std::string_view s);
// The same without the UTF-8 step: '+' as a blank, %XX as the byte it names.
std::string form_decode_bytes(std::string_view s);
// "a=1&b=x+y&c" -> {a,1} {b,"x y"} {c,""}; empty pieces are skipped.
std::vector<std::pair<std::string, std::string>> form_decode_pairs(std::string_view query);
// The pieces of "a=1&b=2&c" in order, name and value each decoded with
// `decode` (form_decode_bytes, percent_decode for forms that keep '+', ...);
// empty pieces are skipped, a piece without '=' has the empty value.
std::vector<std::pair<std::string, std::string>> decode_pairs(std::string_view query,
                                                              std::string (*decode)(std::string_view));
std::string form_encode_pairs(const std::vector<std::pair<std::string, std::string>>& pairs);

// Small helpers.
std::vector<std::string> split(std::string_view s, std::string_view sep);  // sep non-empty; keeps empty pieces
std::vector<std::string> split_whitespace(std::string_view s);              // pieces between white space runs
// Lines cut at "\n", a "\r" right before it dropped; no line after a final break ("" has none).
std::vector<std::string_view> lines(std::string_view s);
std::string join(const std::vector<std::string>& parts, std::string_view sep);
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);  // from non-empty
bool contains(std::string_view s, std::string_view part);

// A tool's output without the escape sequences of a terminal (colours, cursor
// moves, titles: ESC "[" ... final byte, ESC "]" ... BEL or ESC "\\", and the
// two-byte ESC forms), so that coloured output reads as plain text.
std::string strip_terminal_escapes(std::string_view s);

}  // namespace halvo::text
