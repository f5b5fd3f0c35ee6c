// UUID generation and the text forms.
#include "support/uuid.h"

#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <stdexcept>

#include <fmt/format.h>

#include "support/result.h"
#include "support/text/text.h"

namespace halvo::uuid {

namespace {

constexpr char kHexLower[] = "0123456789abcdef";

bool is_hex(char c) { return text::hex_digit_value(c) >= 0; }

void fill_random(std::uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::getrandom(out + done, n - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("the operating system's random source failed");
    }
    done += static_cast<std::size_t>(got);
  }
}

// Bumped in a forked child, so the child's threads do not repeat the parent's identifiers.
std::atomic<std::uint64_t> g_fork_epoch{0};

// xoshiro256**: 256 bits of state, seeded from the random source; never all zero.
struct ThreadGenerator {
  std::uint64_t s[4]{};
  std::uint64_t epoch = ~std::uint64_t{0};

  void seed() {
    static const bool registered = [] {
      ::pthread_atfork(nullptr, nullptr, [] { g_fork_epoch.fetch_add(1, std::memory_order_relaxed); });
      return true;
    }();
    (void)registered;
    do fill_random(reinterpret_cast<std::uint8_t*>(s), sizeof s);
    while ((s[0] | s[1] | s[2] | s[3]) == 0);
  }

  std::uint64_t next() {
    const std::uint64_t result = std::rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = std::rotl(s[3], 45);
    return result;
  }
};

Uuid v4_from(std::array<std::uint8_t, 16> b) {
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return Uuid(b);
}

// Reads 32 hex digits (hyphens already removed by the caller's layout check).
bool read_hex(std::string_view digits, std::array<std::uint8_t, 16>& out) {
  for (std::size_t i = 0; i < 16; ++i) {
    const int h = text::hex_digit_value(digits[2 * i]), l = text::hex_digit_value(digits[2 * i + 1]);
    if (h < 0 || l < 0) return false;
    out[i] = static_cast<std::uint8_t>(h * 16 + l);
  }
  return true;
}

bool parse_hyphenated(std::string_view s, std::array<std::uint8_t, 16>& out) {
  if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
  std::string digits;
  digits.reserve(32);
  for (std::size_t i = 0; i < s.size(); ++i)
    if (i != 8 && i != 13 && i != 18 && i != 23) digits.push_back(s[i]);
  return read_hex(digits, out);
}

// The detailed description of why `input` is no UUID.
std::string describe_fault(std::string_view input) {
  if (!text::is_valid_utf8(input)) return "non-UTF8 input";
  std::string_view body = input;
  std::size_t offset = 0;
  bool simple = false;
  if (input.size() >= 2 && input.front() == '{' && input.back() == '}') {
    body = input.substr(1, input.size() - 2);
    offset = 1;
  } else if (input.starts_with("urn:uuid:")) {
    body = input.substr(9);
    offset = 9;
  } else {
    simple = true;
  }

  std::size_t hyphens = 0;
  std::array<std::size_t, 4> bounds{};
  std::size_t pos = 0;
  while (pos < body.size()) {
    const std::size_t index = pos;
    const char32_t c = *text::decode_utf8(body, pos);
    if (pos - index > 1 || (c != U'-' && !is_hex(static_cast<char>(c)))) {
      std::string shown;
      text::append_utf8(shown, c);
      return fmt::format(
          "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `{}` at {}",
          shown, index + offset + 1);
    }
    if (c == U'-') {
      if (hyphens < 4) bounds[hyphens] = index;
      ++hyphens;
    }
  }

  if (hyphens == 0 && simple)
    return fmt::format("invalid length: expected length 32 for simple format, found {}", input.size());
  if (hyphens != 4) return fmt::format("invalid group count: expected 5, found {}", hyphens + 1);

  constexpr std::array<std::size_t, 5> starts{0, 9, 14, 19, 24};
  constexpr std::array<std::size_t, 5> lengths{8, 4, 4, 4, 12};
  std::size_t group_start = 0;
  for (std::size_t g = 0; g < 4; ++g) {
    if (bounds[g] != starts[g + 1] - 1)
      return fmt::format("invalid group length in group {}: expected {}, found {}", g, lengths[g],
                         bounds[g] - group_start);
    group_start = bounds[g] + 1;
  }
  return fmt::format("invalid group length in group 4: expected 12, found {}", body.size() - group_start);
}

}  // namespace

bool Uuid::is_nil() const {
  for (auto b : bytes_)
    if (b) return false;
  return true;
}

std::string Uuid::simple() const {
  std::string out;
  out.reserve(32);
  for (auto b : bytes_) {
    out.push_back(kHexLower[b >> 4]);
    out.push_back(kHexLower[b & 0x0F]);
  }
  return out;
}

std::string Uuid::to_string() const {
  std::string out(36, '-');
  std::size_t at = 0;
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) ++at;  // the hyphen stays
    out[at++] = kHexLower[bytes_[i] >> 4];
    out[at++] = kHexLower[bytes_[i] & 0x0F];
  }
  return out;
}

Uuid new_v4() {
  std::array<std::uint8_t, 16> b{};
  fill_random(b.data(), b.size());
  return v4_from(b);
}

Uuid new_v4_fast() {
  thread_local ThreadGenerator gen;
  const auto epoch = g_fork_epoch.load(std::memory_order_relaxed);
  if (gen.epoch != epoch) {
    gen.seed();
    gen.epoch = epoch;
  }
  const std::uint64_t hi = gen.next(), lo = gen.next();
  std::array<std::uint8_t, 16> b{};
  for (int i = 0; i < 8; ++i) {
    b[i] = static_cast<std::uint8_t>(hi >> (56 - 8 * i));
    b[8 + i] = static_cast<std::uint8_t>(lo >> (56 - 8 * i));
  }
  return v4_from(b);
}

Result<Uuid> parse(std::string_view text) {
  std::array<std::uint8_t, 16> b{};
  bool ok = false;
  if (text.size() == 32) {
    ok = read_hex(text, b);
  } else if (text.size() == 36) {
    ok = parse_hyphenated(text, b);
  } else if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
    ok = parse_hyphenated(text.substr(1, 36), b);
  } else if (text.size() == 45 && text.starts_with("urn:uuid:")) {
    ok = parse_hyphenated(text.substr(9), b);
  }
  if (ok) return Uuid(b);
  return fail(describe_fault(text));
}

Result<std::string> canonical(std::string_view text) {
  HALVO_ASSIGN_OR_RETURN(auto u, parse(text));
  return u.to_string();
}

}  // namespace halvo::uuid
