#pragma once
// UUIDs: random version-4 identifiers and the text forms.
#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/result.h"

namespace halvo::uuid {

class Uuid {
 public:
  constexpr Uuid() = default;  // the nil UUID
  explicit constexpr Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
  bool is_nil() const;
  unsigned version() const { return bytes_[6] >> 4; }

  std::string to_string() const;  // 36 characters, lower-case, hyphenated 8-4-4-4-12
  std::string simple() const;     // 32 lower-case hex digits

  friend auto operator<=>(const Uuid&, const Uuid&) = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

// A random version-4 UUID from the operating system's random source.
Uuid new_v4();

// A version-4 UUID from a generator kept per thread and seeded once from the operating
// system's random source (reseeded in a forked child). As unlikely to repeat as new_v4(), but
// predictable to anyone who learns the generator's state: for identifiers that must be unique,
// not secret (log entries), where one system call per identifier costs too much.
Uuid new_v4_fast();

// Reads a UUID in one of the forms: 32 hex digits; 36 characters hyphenated
// 8-4-4-4-12; that form in braces; that form after "urn:uuid:". Hex digits in
// either case. The error texts name the first fault:
//   "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `c` at i"
//   "invalid length: expected length 32 for simple format, found n"
//   "invalid group count: expected 5, found k"
//   "invalid group length in group g: expected x, found l"
//   "non-UTF8 input"
Result<Uuid> parse(std::string_view text);

// Canonical text of `text` when it parses.
Result<std::string> canonical(std::string_view text);

}  // namespace halvo::uuid
