#include "platform/shell/answer_frame.h"

#include <cstring>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "support/text/text.h"

namespace halvo::shell::bridge {
namespace {

constexpr std::string_view kHead = R"({"ok":true,"value":")";
constexpr std::string_view kTail = R"("})";

// What a simple escape stands for, by the character after the backslash; 0
// for none (`u` and anything not allowed).
struct SimpleEscapes {
  char of[256];
  constexpr SimpleEscapes() : of() {
    of[static_cast<unsigned char>('"')] = '"';
    of[static_cast<unsigned char>('\\')] = '\\';
    of[static_cast<unsigned char>('/')] = '/';
    of[static_cast<unsigned char>('b')] = '\b';
    of[static_cast<unsigned char>('f')] = '\f';
    of[static_cast<unsigned char>('n')] = '\n';
    of[static_cast<unsigned char>('r')] = '\r';
    of[static_cast<unsigned char>('t')] = '\t';
  }
};
constexpr SimpleEscapes kSimple;

inline char simple_escape(char c) { return kSimple.of[static_cast<unsigned char>(c)]; }

// The code unit of the four hex digits at `p`; none unless all four are.
std::optional<char32_t> hex4(const char* p) {
  char32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    int h = text::hex_digit_value(p[i]);
    if (h < 0) return std::nullopt;
    v = v * 16 + static_cast<char32_t>(h);
  }
  return v;
}

bool is_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// What a byte of the string's body asks for: 0 nothing (copied as it is),
// 1 a high byte (part of a UTF-8 sequence), 2 an escape follows, 3 not
// allowed here (a quote ends the string early, a control character).
struct Classes {
  unsigned char of[256];
  constexpr Classes() : of() {
    for (int c = 0; c < 256; ++c) of[c] = c < 0x20 || c == '"' ? 3 : c == '\\' ? 2 : c >= 0x80 ? 1 : 0;
  }
};
constexpr Classes kClasses;

unsigned char class_of(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }

#ifdef __SSE2__
// Past the bytes from `p` on that need no second look, sixteen at a time:
// none is a quote, a backslash or a control character. High bytes are noted.
const char* skip_plain(const char* p, const char* end, bool& high) {
  const __m128i quote = _mm_set1_epi8('"'), slash = _mm_set1_epi8('\\'), control = _mm_set1_epi8(0x1f);
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int high_bits = _mm_movemask_epi8(v);
    __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, slash)),
                                   _mm_cmpeq_epi8(_mm_min_epu8(v, control), v));
    int mask = _mm_movemask_epi8(special);
    if (mask == 0) {
      high |= high_bits != 0;
      p += 16;
      continue;
    }
    int k = __builtin_ctz(static_cast<unsigned>(mask));
    high |= (high_bits & ((1 << k) - 1)) != 0;
    return p + k;
  }
  return p;
}
#endif

// The string's body, checked whole before anything is written: every escape
// complete and of the kinds handled here, no quote or control character.
bool checked(const char* p, const char* end, bool& escapes, bool& high) {
  while (p < end) {
#ifdef __SSE2__
    p = skip_plain(p, end, high);
    if (p == end) break;
#endif
    unsigned char k = class_of(*p);
    if (k < 2) {
      high |= k == 1;
      ++p;
      continue;
    }
    if (k == 3) return false;
    escapes = true;
    if (end - p < 2) return false;
    if (simple_escape(p[1]) != 0) {
      p += 2;
    } else if (p[1] == 'u') {
      if (end - p < 6) return false;
      auto u = hex4(p + 2);
      if (!u || is_surrogate(*u)) return false;
      p += 6;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string_view> answer_in_place(char* frame, std::size_t length) {
  std::string_view all(frame, length);
  if (length < kHead.size() + kTail.size() || !all.starts_with(kHead) || !all.ends_with(kTail)) return std::nullopt;
  char* const begin = frame + kHead.size();
  char* const end = frame + length - kTail.size();
  bool escapes = false, high = false;
  if (!checked(begin, end, escapes, high)) return std::nullopt;
  // Escapes are ASCII and stand for whole characters, so the text is valid
  // UTF-8 exactly when the escaped form is.
  const std::size_t body = static_cast<std::size_t>(end - begin);
  if (high && !text::is_valid_utf8(std::string_view(begin, body))) return std::nullopt;
  if (!escapes) return std::string_view(begin, body);
  // Each escape is at least as long as what it stands for: the text is
  // written over its escaped form from the front.
  char* out = begin;
  const char* p = begin;
  std::string wide;
  while (p < end) {
#ifdef __SSE2__
    // Sixteen bytes at a time once the text lags far enough behind its
    // escaped form that a whole store never reaches bytes not yet read.
    if (end - p >= 16 && p - out >= 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
      int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
      if (mask == 0) {
        p += 16;
        out += 16;
        continue;
      }
      int k = __builtin_ctz(static_cast<unsigned>(mask));
      p += k;
      out += k;
    }
#endif
    // Runs between escapes are short (the quotes of the keys in an answer):
    // byte by byte beats a call per run.
    if (*p != '\\') {
      *out++ = *p++;
      continue;
    }
    if (char simple = simple_escape(p[1])) {
      *out++ = simple;
      p += 2;
    } else {
      wide.clear();
      text::append_utf8(wide, *hex4(p + 2));
      std::memcpy(out, wide.data(), wide.size());
      out += wide.size();
      p += 6;
    }
  }
  return std::string_view(begin, static_cast<std::size_t>(out - begin));
}

}  // namespace halvo::shell::bridge
