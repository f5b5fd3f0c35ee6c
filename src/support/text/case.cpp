// Unicode and ASCII case mapping.
#include <unicode/ustring.h>

#include <vector>

#include "support/text/text.h"

namespace halvo::text {

namespace {

// Runs an ICU string function that writes into a buffer: once with a guess of
// the size, again with the size it asks for.
template <typename Fill>
bool fill_buffer(std::vector<UChar>& out, Fill fill) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = fill(out.data(), static_cast<int32_t>(out.size()), status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(length));
      continue;
    }
    if (U_FAILURE(status)) return false;
    out.resize(static_cast<std::size_t>(length));
    return true;
  }
  return false;
}

// UTF-8 to UTF-16 and back; ill-formed input becomes U+FFFD.
std::vector<UChar> to_utf16(std::string_view s) {
  std::vector<UChar> out(s.size() + 1);
  bool done = fill_buffer(out, [&](UChar* dest, int32_t capacity, UErrorCode& status) {
    int32_t length = 0;
    u_strFromUTF8WithSub(dest, capacity, &length, s.data(), static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &status);
    return length;
  });
  if (!done) out.clear();
  return out;
}

std::string to_utf8(const std::vector<UChar>& u) {
  std::string out(u.size() * 3, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, u.data(), static_cast<int32_t>(u.size()),
                     0xFFFD, nullptr, &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return out;
}

// Full case mapping in the root locale (no language-specific rules).
template <typename Map>
std::string map_case(std::string_view s, Map map) {
  std::vector<UChar> source = to_utf16(s);
  std::vector<UChar> mapped(source.size() + 8);
  bool done = fill_buffer(mapped, [&](UChar* dest, int32_t capacity, UErrorCode& status) {
    return map(dest, capacity, source.data(), static_cast<int32_t>(source.size()), "", &status);
  });
  return done ? to_utf8(mapped) : std::string();
}

}  // namespace

std::string to_lower(std::string_view s) {
  if (is_ascii(s)) return to_ascii_lower(s);
  return map_case(s, u_strToLower);
}

std::string to_upper(std::string_view s) {
  if (is_ascii(s)) return to_ascii_upper(s);
  return map_case(s, u_strToUpper);
}

std::string to_ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string to_ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace halvo::text
