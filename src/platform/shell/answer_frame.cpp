#include "platform/shell/answer_frame.h"

#include <cstring>
#include <string>

#include "support/text/text.h"

namespace halvo::shell::bridge {
namespace {

constexpr std::string_view kHead = R"({"ok":true,"value":")";
constexpr std::string_view kTail = R"("})";

char simple_escape(char c) {
  switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
  }
}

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

// The string's body, checked whole before anything is written: every escape
// complete and of the kinds handled here, no quote or control character.
bool checked(const char* p, const char* end, bool& escapes, bool& high) {
  while (p < end) {
    unsigned char k = class_of(*p);
    if (k < 2) {
      high |= k == 1;
      ++p;
      continue;
    }
    if (k == 3) return false;
    escapes = true;
    if (end - p < 2) return false;
    if (p[1] == 'u') {
      if (end - p < 6) return false;
      auto u = hex4(p + 2);
      if (!u || is_surrogate(*u)) return false;
      p += 6;
    } else if (simple_escape(p[1]) != 0) {
      p += 2;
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
    // Runs between escapes are short (the quotes of the keys in an answer):
    // byte by byte beats a call per run.
    if (*p != '\\') {
      *out++ = *p++;
      continue;
    }
    if (p[1] == 'u') {
      wide.clear();
      text::append_utf8(wide, *hex4(p + 2));
      std::memcpy(out, wide.data(), wide.size());
      out += wide.size();
      p += 6;
    } else {
      *out++ = simple_escape(p[1]);
      p += 2;
    }
  }
  return std::string_view(begin, static_cast<std::size_t>(out - begin));
}

}  // namespace halvo::shell::bridge
