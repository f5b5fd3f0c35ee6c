#include "domains/admin/scripts/git/shared/git_output.h"

#include <cstdint>

namespace halvo::git {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at s[i], or 0 with `bad` set to how many
// bytes form the invalid prefix (the maximal subpart, at least one).
std::size_t valid_sequence(std::string_view s, std::size_t i, std::size_t& bad) {
  auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  std::uint8_t c = b(i);
  bad = 1;
  if (c < 0x80) return 1;
  std::size_t need;
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) {
      bad = k;
      return 0;
    }
    std::uint8_t x = b(i + k);
    std::uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (x < l || x > h) {
      bad = k;
      return 0;
    }
  }
  return need + 1;
}

bool white_space_at_start(std::string_view s, std::size_t& len) {
  if (s.empty()) return false;
  auto c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
    len = 1;
    return true;
  }
  auto starts = [&](std::string_view p) { return s.substr(0, p.size()) == p; };
  static constexpr std::string_view two[] = {"\xC2\x85", "\xC2\xA0"};
  for (auto p : two)
    if (starts(p)) {
      len = 2;
      return true;
    }
  if (s.size() >= 3) {
    auto c0 = static_cast<unsigned char>(s[0]), c1 = static_cast<unsigned char>(s[1]),
         c2 = static_cast<unsigned char>(s[2]);
    bool ws = (c0 == 0xE1 && c1 == 0x9A && c2 == 0x80) ||                 // U+1680
              (c0 == 0xE2 && c1 == 0x80 && (c2 <= 0x8A || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF)) ||
              (c0 == 0xE2 && c1 == 0x81 && c2 == 0x9F) ||                 // U+205F
              (c0 == 0xE3 && c1 == 0x80 && c2 == 0x80);                   // U+3000
    if (c0 == 0xE2 && c1 == 0x80 && c2 < 0x80) ws = false;
    if (ws) {
      len = 3;
      return true;
    }
  }
  return false;
}

bool white_space_at_end(std::string_view s, std::size_t& len) {
  for (std::size_t n : {1u, 2u, 3u}) {
    if (s.size() < n) break;
    std::size_t l;
    if (white_space_at_start(s.substr(s.size() - n), l) && l == n) {
      len = n;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string decode_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t bad;
    std::size_t n = valid_sequence(bytes, i, bad);
    if (n) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append(kReplacement);
      i += bad;
    }
  }
  return out;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t len;
  while (white_space_at_start(text, len)) text.remove_prefix(len);
  while (white_space_at_end(text, len)) text.remove_suffix(len);
  return text;
}

std::string decoded_trimmed(std::string_view bytes) { return std::string(trim_white_space(decode_lossy(bytes))); }

}  // namespace halvo::git
