// Decoding of response bodies by the charset their Content-Type names.
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/http/http.h"
#include "support/text/text.h"

namespace halvo::http {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Labels that the web platform reads as another encoding than their name.
std::string converter_name(const std::string& label) {
  // windows-1252 has printable characters, such as curly quotes, at most of the bytes 0x80 to
  // 0x9F, where ISO-8859-1 has control codes.
  if (label == "iso-8859-1" || label == "latin1" || label == "us-ascii" || label == "ascii" || label == "l1" ||
      label == "iso8859-1" || label == "iso_8859-1")
    return "windows-1252";
  return label;
}

}  // namespace

// Starts at the first ";", so the media type is passed over, and the first parameter named charset
// wins: `text/html; Charset="UTF-8"` gives "utf-8". Empty when there is none.
std::string charset_of(std::string_view content_type) {
  size_t pos = 0;
  while ((pos = content_type.find(';', pos)) != std::string_view::npos) {
    // Steps past the ";" just found; without it the next search would find the same one for ever.
    ++pos;
    auto end = content_type.find(';', pos);
    auto param = trim(content_type.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
    auto eq = param.find('=');
    if (eq == std::string_view::npos) continue;
    if (text::to_ascii_lower(trim(param.substr(0, eq))) != "charset") continue;
    auto value = trim(param.substr(eq + 1));
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return text::to_ascii_lower(value);
  }
  return {};
}

namespace {

bool names_utf8(std::string_view charset) {
  const std::string label = text::to_ascii_lower(trim(charset));
  // A missing charset arrives here as an empty label and counts as UTF-8.
  return label.empty() || label == "utf-8" || label == "utf8";
}

}  // namespace

// UTF-8 is only checked and repaired; any other charset goes through ICU to UTF-16 and from there
// to UTF-8. No failure is reported: a conversion that fails falls back to reading the bytes as
// lossy UTF-8.
std::string decode_text(std::string_view bytes, std::string_view charset) {
  std::string label = text::to_ascii_lower(trim(charset));
  if (names_utf8(label)) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return text::is_valid_utf8(bytes) ? std::string(bytes) : text::from_utf8_lossy(bytes);
  }
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(converter_name(label).c_str(), &status);
  // The second call takes the UTF-8 branch above, so this recursion is one level deep.
  if (U_FAILURE(status) || !conv) return decode_text(bytes, "utf-8");  // unknown charset: read as UTF-8
  std::vector<UChar> wide(bytes.size() * 2 + 16);
  status = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(conv, wide.data(), static_cast<int32_t>(wide.size()), bytes.data(),
                            static_cast<int32_t>(bytes.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    // On overflow n is the full length needed, so the second call has room for it and a
    // terminator. The status is reset because ICU functions do nothing when handed a failure.
    wide.resize(static_cast<size_t>(n) + 1);
    status = U_ZERO_ERROR;
    n = ucnv_toUChars(conv, wide.data(), static_cast<int32_t>(wide.size()), bytes.data(),
                      static_cast<int32_t>(bytes.size()), &status);
  }
  ucnv_close(conv);
  if (U_FAILURE(status)) return text::from_utf8_lossy(bytes);
  // A UTF-16 unit takes at most three bytes in UTF-8; a surrogate pair takes four for its two
  // units.
  std::string out(static_cast<size_t>(n) * 3 + 4, '\0');
  int32_t out_len = 0;
  status = U_ZERO_ERROR;
  // An unpaired surrogate becomes U+FFFD instead of failing the conversion.
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &out_len, wide.data(), n, 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return text::from_utf8_lossy(bytes);
  out.resize(static_cast<size_t>(out_len));
  if (out.starts_with("\xEF\xBB\xBF")) out.erase(0, 3);
  return out;
}

std::optional<std::string> Response::header(std::string_view name) const {
  // Names are compared without regard to case, and the first of several equal ones is returned.
  for (const auto& [n, v] : headers)
    if (text::equals_ignore_ascii_case(n, name)) return v;
  return std::nullopt;
}

std::string Response::text() const { return decode_text(body, charset_of(header("content-type").value_or(""))); }

std::string_view Response::text_view(std::string& scratch) const {
  // These are the cases where decode_text would give the body back unchanged, so no copy is made
  // and `scratch` is left as it was. The view lasts only as long as the body or `scratch` behind
  // it.
  if (names_utf8(charset_of(header("content-type").value_or(""))) && !body.starts_with("\xEF\xBB\xBF") &&
      text::is_valid_utf8(body))
    return body;
  scratch = text();
  return scratch;
}

}  // namespace halvo::http
