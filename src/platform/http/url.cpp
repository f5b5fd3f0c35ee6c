/*
 * Parses an absolute URL into its parts with the state machine of the WHATWG URL standard, and
 * writes the parts back as text. parse_url() cleans the input and then reads it byte by byte; a
 * state either consumes a byte or steps back so that the next state reads it again. Most parts
 * gather in one shared buffer until a delimiter ends them. Hosts pass through parse_host(), which
 * yields a bracketed IPv6 address, a dotted IPv4 address, an ASCII domain or, for schemes that are
 * not special, a percent-encoded text.
 */
#include "platform/http/url.h"

#include <unicode/uidna.h>

#include <array>
#include <cctype>
#include <cstring>

#include "support/result.h"
#include "support/text/text.h"

namespace halvo::http {
namespace {

using Pred = bool (*)(unsigned char);

// These predicates name the bytes to percent-encode in each part of a URL, larger sets building on
// smaller ones. None contains '%', so text that is already encoded passes unchanged: "%20" does
// not become "%2520". This base set also takes in every byte of a non-ASCII character.
bool in_c0(unsigned char c) { return c < 0x20 || c > 0x7E; }
bool in_fragment(unsigned char c) { return in_c0(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`'; }
bool in_query(unsigned char c) { return in_c0(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>'; }
// A single quote is encoded for special schemes only: "it's" becomes "it%27s" there and stays as
// it is elsewhere.
bool in_special_query(unsigned char c) { return in_query(c) || c == '\''; }
// '|' is left out, and must be: the path state looks for a drive letter such as "C|" in text that
// has already been through this set.
bool in_path(unsigned char c) { return in_query(c) || c == '?' || c == '`' || c == '{' || c == '}'; }
bool in_userinfo(unsigned char c) {
  return in_path(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' ||
         c == ']' || c == '^' || c == '|';
}

void encode_into(std::string& out, unsigned char c, Pred set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Works on single bytes, high half first: the two bytes C3 BC of "ü" become "%C3%BC".
  if (set(c)) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  } else {
    out += static_cast<char>(c);
  }
}

std::string encode(std::string_view s, Pred set) {
  std::string out;
  for (unsigned char c : s) encode_into(out, c, set);
  return out;
}

bool is_forbidden_host(unsigned char c) {
  switch (c) {
    case 0x00: case 0x09: case 0x0A: case 0x0D: case ' ': case '#': case '/': case ':': case '<': case '>':
    case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// Domains are checked after percent-decoding, so a '%' still there is refused. Opaque hosts stay
// encoded and may contain it.
bool is_forbidden_domain(unsigned char c) { return is_forbidden_host(c) || c <= 0x1F || c == '%' || c == 0x7F; }

// A port equal to the scheme's default is dropped by the parser, so both spellings of a URL give
// the same href(). "file" is special but has no default.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

// Replaces invalid UTF-8 with U+FFFD, as the standard's input is a string of scalar values.
std::string scrub_utf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    const unsigned char c = in[i];
    // The lead byte gives the length of the sequence; 0 marks a byte that cannot start one, such
    // as a stray continuation byte.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len > 0 && i + len <= in.size();
    std::uint32_t cp = 0;
    if (ok && len > 1) {
      // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
      // 0x07 for four.
      cp = c & (0x7F >> len);
      for (std::size_t k = 1; k < len; ++k) {
        const unsigned char d = in[i + k];
        if ((d & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        cp = (cp << 6) | (d & 0x3F);
      }
      if (ok) {
        static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms, surrogates and values past the Unicode range. C0 AF decodes to
        // 0x2F, below the 0x80 that two bytes must reach, so it is invalid.
        ok = cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
      }
    }
    if (ok) {
      out.append(in.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so a valid character behind a broken lead byte survives: C3 41
      // gives U+FFFD and then "A".
      ++i;
    }
  }
  return out;
}

// ---- hosts -------------------------------------------------------------------

Result<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view in) {
  // Starts as zeros, so the pieces that "::" stands for need no writing.
  std::array<std::uint16_t, 8> a{};
  int piece = 0;
  int compress = -1;
  std::size_t p = 0;
  // Gives -1 past the end, so the code can look ahead without checking the length.
  auto at = [&](std::size_t k) -> int { return k < in.size() ? static_cast<unsigned char>(in[k]) : -1; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return fail("IPv6 address begins with a single colon");
    p += 2;
    // The "::" takes up one piece itself, and `compress` holds the index of the first piece after
    // it. The closing step uses this to move the later pieces to the end.
    compress = ++piece;
  }
  while (at(p) != -1) {
    if (piece == 8) return fail("IPv6 address has too many pieces");
    if (at(p) == ':') {
      if (compress != -1) return fail("IPv6 address compresses twice");
      ++p;
      compress = ++piece;
      continue;
    }
    int value = 0, length = 0;
    // Takes at most four hex digits. A fifth is neither a colon nor the end, so it fails below as
    // an invalid character.
    while (length < 4 && at(p) != -1 && text::hex_digit_value(static_cast<char>(at(p))) >= 0) {
      value = value * 16 + text::hex_digit_value(static_cast<char>(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return fail("IPv4 part of IPv6 address is empty");
      // The digits were read as hex but belong to a decimal number, so they are read again from
      // the first one.
      p -= length;
      // The IPv4 part fills two pieces, so it can begin at index 6 at the latest.
      if (piece > 6) return fail("IPv4 part of IPv6 address comes too late");
      int numbers_seen = 0;
      while (at(p) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return fail("invalid IPv4 part of IPv6 address");
          }
        }
        if (!std::isdigit(at(p))) return fail("invalid IPv4 part of IPv6 address");
        while (at(p) != -1 && std::isdigit(at(p))) {
          const int number = at(p) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            // Another digit after a zero fails, so "0" is accepted and "01" is not.
            return fail("IPv4 part of IPv6 address has a leading zero");
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return fail("IPv4 part of IPv6 address is out of range");
          ++p;
        }
        a[piece] = static_cast<std::uint16_t>(a[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return fail("IPv4 part of IPv6 address is too short");
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon must be followed by something. In "1::" the second colon is still there, so
      // it passes and is handled as the compression.
      if (at(p) == -1) return fail("IPv6 address ends in a colon");
    } else if (at(p) != -1) {
      return fail("invalid character in IPv6 address");
    }
    a[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress != -1) {
    // Moves the pieces after "::" to the end, last one first. For "1::2", `piece` is 3 and
    // `compress` is 2, so one swap exchanges a[2] with a[7] and leaves 1, six zeros and 2.
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(a[piece], a[compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return fail("IPv6 address is too short");
  }
  return a;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& a) {
  // Finds the run of zeros to shorten. Starting at length 1 leaves a lone zero written out, and
  // the strict comparison below keeps the first of two equally long runs.
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (a[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && a[j] == 0) ++j;
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j;
  }
  std::string out;
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && a[i] == 0) continue;
    ignore0 = false;
    if (best == i) {
      // In the middle the piece before has already written its colon, so one more completes "::".
      // At the start both are needed.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    char buf[8];
    std::snprintf(buf, sizeof buf, "%x", a[i]);
    out += buf;
    if (i != 7) out += ':';
  }
  return out;
}

// The IPv4 number parser; nullopt on failure. Values beyond 2^32 are capped
// (they fail the range check either way).
std::optional<std::uint64_t> parse_ipv4_number(std::string_view in) {
  if (in.empty()) return std::nullopt;
  int radix = 10;
  if (in.size() >= 2 && in[0] == '0' && (in[1] == 'x' || in[1] == 'X')) {
    in.remove_prefix(2);
    radix = 16;
  } else if (in.size() >= 2 && in[0] == '0') {
    in.remove_prefix(1);
    radix = 8;
  }
  // A bare "0x" counts as zero. A single "0" does not come here, since the prefix checks need two
  // characters.
  if (in.empty()) return 0;
  std::uint64_t v = 0;
  for (char c : in) {
    const int d = text::hex_digit_value(c);
    // The radix check refuses 8 and 9 after a leading zero, so "08" is no number.
    if (d < 0 || d >= radix) return std::nullopt;
    v = v * radix + d;
    // The cap is above 2^32, the largest limit parse_ipv4() sets, yet small enough that another
    // multiplication by 16 cannot overflow.
    if (v > (1ull << 40)) v = 1ull << 40;
  }
  return v;
}

bool ends_in_number(std::string_view s) {
  auto parts = text::split(s, ".");  // empty parts kept
  // One dot at the end is allowed, so "1.2.3.4." is still judged by its "4".
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string& last = parts.back();
  // Plain digits count even where the number parser would refuse them. A host ending in ".08" is
  // thus sent to parse_ipv4() and fails there, instead of passing as a domain.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string::npos) return true;
  return parse_ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view s) {
  auto parts = text::split(s, ".");  // empty parts kept
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return fail("IPv4 address has too many parts");
  std::vector<std::uint64_t> numbers;
  for (const auto& part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return fail("invalid IPv4 address part");
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return fail("IPv4 address part is out of range");
  }
  std::uint64_t limit = 1;
  // The last part fills all the bytes the others leave, so its limit is 256 to the power of 5
  // minus the number of parts: 2^32 for one part, 256 for four.
  for (std::size_t i = 0; i < 5 - numbers.size(); ++i) limit *= 256;
  if (numbers.back() >= limit) return fail("IPv4 address is out of range");
  std::uint64_t v = numbers.back();
  // Each earlier part is one byte, counted from the top. In "192.168.257" the last part covers two
  // bytes, 257 being 1 * 256 + 1, so the result is 192.168.1.1.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    std::uint64_t f = 1;
    for (std::size_t k = 0; k < 3 - i; ++k) f *= 256;
    v += numbers[i] * f;
  }
  return std::to_string((v >> 24) & 255) + "." + std::to_string((v >> 16) & 255) + "." +
         std::to_string((v >> 8) & 255) + "." + std::to_string(v & 255);
}

Result<std::string> domain_to_ascii(const std::string& domain) {
  bool ascii = true;
  for (unsigned char c : domain) ascii = ascii && c < 0x80;
  std::string lower;
  for (char c : domain) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Labels that are already punycode go through ICU although they are ASCII, so that their content
  // is validated. Other ASCII names only need lower case.
  const bool has_punycode = lower.rfind("xn--", 0) == 0 || lower.find(".xn--") != std::string::npos;
  std::string out;
  if (ascii && !has_punycode) {
    out = lower;
  } else {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
    if (U_FAILURE(status)) return fail("IDNA is not available");
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    std::string buf(domain.size() * 4 + 64, '\0');
    const int32_t n = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), buf.data(),
                                             static_cast<int32_t>(buf.size()), &info, &status);
    // Closed before the checks, so that the failure return does not leak it. A result too long for
    // the buffer also sets a failing status, so `n` fits when it is used.
    uidna_close(idna);
    // Hyphen placement and DNS lengths are not checked by the standard.
    const uint32_t ignored = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4 |
                             UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;
    if (U_FAILURE(status) || (info.errors & ~ignored) != 0) return fail("invalid domain name");
    out.assign(buf.data(), n);
  }
  if (out.empty()) return fail("empty host");
  // Decoding can bring in characters the parser would have split on: "a%2Fb" arrives here as "a/b"
  // and is refused.
  for (unsigned char c : out) {
    if (is_forbidden_domain(c)) return fail("forbidden character in host");
  }
  return out;
}

Result<std::string> parse_host(std::string_view input, bool opaque) {
  if (!input.empty() && input.front() == '[') {
    // The length check refuses a lone "[" and keeps the subtraction below from wrapping around.
    if (input.back() != ']' || input.size() < 2) return fail("unclosed IPv6 address");
    HALVO_ASSIGN_OR_RETURN(auto a, parse_ipv6(input.substr(1, input.size() - 2)));
    return "[" + serialize_ipv6(a) + "]";
  }
  if (opaque) {
    for (unsigned char c : input) {
      if (is_forbidden_host(c)) return fail("forbidden character in host");
    }
    return encode(input, in_c0);
  }
  const std::string domain = text::percent_decode(input);
  // Scrubbed again although the whole input was, because percent-decoding can produce new invalid
  // UTF-8.
  auto ascii = domain_to_ascii(scrub_utf8(domain));
  if (!ascii) return ascii;
  // Tested after the conversion to ASCII, so the check sees the host in its final form. "0x7f.1"
  // becomes 127.0.0.1.
  if (ends_in_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

bool is_windows_drive_letter(std::string_view s, bool normalized) {
  return s.size() == 2 && std::isalpha(static_cast<unsigned char>(s[0])) &&
         (s[1] == ':' || (!normalized && s[1] == '|'));
}

// Paths are not decoded, so the encoded spellings of a dot have to be recognised beside the plain
// one.
bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }

bool is_double_dot(std::string_view s) {
  std::string l;
  for (char c : s) l += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

void shorten_path(Url& url) {
  // ".." does not climb above a drive: in a file URL a path holding only "C:" stays as it is.
  if (url.scheme == "file" && url.path.size() == 1 && is_windows_drive_letter(url.path[0], true)) return;
  if (!url.path.empty()) url.path.pop_back();
}

enum class State {
  SchemeStart, Scheme, SpecialAuthoritySlashes, SpecialAuthorityIgnoreSlashes, PathOrAuthority, Authority, Host,
  Port, File, FileSlash, FileHost, PathStart, Path, OpaquePath, Query, Fragment,
};

}  // namespace

bool Url::special() const { return special_scheme(scheme); }

std::string Url::pathname() const {
  // An opaque path is one text in the first element and gets no slash in front, as in "mailto:x".
  if (opaque_path) return path.empty() ? std::string() : path[0];
  std::string out;
  for (const auto& seg : path) out += "/" + seg;
  return out;
}

std::string Url::href() const {
  std::string out = scheme + ":";
  // An empty host still writes the two slashes, which is how file URLs get their three; an unset
  // host writes none.
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  } else if (!opaque_path && path.size() > 1 && path[0].empty()) {
    // Without a host, a path that starts with an empty segment would be written as "//b" and read
    // back as a host. The "/." in front prevents that.
    out += "/.";
  }
  out += pathname();
  // A query that is set but empty writes a lone "?", while an unset one writes nothing. The
  // fragment works the same way.
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

Result<Url> parse_url(std::string_view raw) {
  // Leading and trailing C0 controls and spaces go, tabs and newlines anywhere.
  std::size_t b = 0, e = raw.size();
  while (b < e && static_cast<unsigned char>(raw[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(raw[e - 1]) <= 0x20) --e;
  std::string cleaned;
  for (char c : raw.substr(b, e - b)) {
    if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
  }
  const std::string in = scrub_utf8(cleaned);

  Url url;
  State state = State::SchemeStart;
  std::string buffer;
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
  const long n = static_cast<long>(in.size());
  constexpr int kEof = -1;
  long p = 0;
  // A slash of either kind moves on to `next`; anything else is read again in the path state.
  auto slash_or_path = [&](int c, State next) {
    if (c == '/' || c == '\\') {
      state = next;
    } else {
      state = State::Path;
      --p;
    }
  };

  // The buffer parsed as the host; the buffer is emptied and parsing goes on in `next`.
  auto take_host = [&](bool opaque, State next) -> Status {
    HALVO_ASSIGN_OR_RETURN(auto host, parse_host(buffer, opaque));
    url.host = std::move(host);
    buffer.clear();
    state = next;
    return {};
  };

  // Runs once past the last byte, so that the end of the text closes the open part like any
  // delimiter. A state that does `--p` gets the same byte, or the end, read again after the loop's
  // `++p`.
  for (; p <= n; ++p) {
    const int c = p < n ? static_cast<unsigned char>(in[p]) : kEof;
    const std::string_view remaining = p + 1 <= n ? std::string_view(in).substr(p + 1) : std::string_view();
    switch (state) {
      case State::SchemeStart:
        if (c != kEof && std::isalpha(c)) {
          buffer += static_cast<char>(std::tolower(c));
          state = State::Scheme;
        } else {
          return fail("relative URL without a base");
        }
        break;
      case State::Scheme:
        if (c != kEof && (std::isalnum(c) || c == '+' || c == '-' || c == '.')) {
          buffer += static_cast<char>(std::tolower(c));
        } else if (c == ':') {
          url.scheme = buffer;
          buffer.clear();
          if (url.scheme == "file") {
            state = State::File;
          } else if (url.special()) {
            // For special schemes the number of slashes does not matter: the next two states skip
            // none, one or many, of either kind, before the host.
            state = State::SpecialAuthoritySlashes;
          } else if (!remaining.empty() && remaining[0] == '/') {
            state = State::PathOrAuthority;
            // Skips the slash just seen, so the next state looks at the second character after the
            // colon: another slash starts a host, anything else a path.
            ++p;
          } else {
            url.opaque_path = true;
            url.path.assign(1, std::string());
            state = State::OpaquePath;
          }
        } else {
          return fail("relative URL without a base");
        }
        break;
      case State::SpecialAuthoritySlashes:
        state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && !remaining.empty() && remaining[0] == '/') {
          ++p;
        } else {
          --p;
        }
        break;
      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --p;
        }
        break;
      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          state = State::Path;
          --p;
        }
        break;
      case State::Authority:
        if (c == '@') {
          // An earlier "@" turned out to belong to the credentials, so it is put back encoded:
          // "a@b@h" has the user "a%40b" and the host "h".
          if (at_sign_seen) buffer = "%40" + buffer;
          at_sign_seen = true;
          for (unsigned char ch : buffer) {
            // Only the first colon separates user and password; a later one is encoded, so "u:p:q"
            // gives the password "p%3Aq".
            if (ch == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            encode_into(password_token_seen ? url.password : url.username, ch, in_userinfo);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.special() && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return fail("host missing after credentials");
          // What was gathered since the last "@" is the host and port. The position goes back by
          // its length and one more, because the loop adds one, and the host state reads it again.
          p -= static_cast<long>(buffer.size()) + 1;
          buffer.clear();
          state = State::Host;
        } else {
          buffer += static_cast<char>(c);
        }
        break;
      case State::Host:
        if (c == ':' && !inside_brackets) {
          // A port needs a host in front of it, whatever the scheme. Without a port, only special
          // schemes insist on a host.
          if (buffer.empty()) return fail("host missing");
          HALVO_TRY(take_host(!url.special(), State::Port));
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.special() && c == '\\')) {
          --p;
          if (url.special() && buffer.empty()) return fail("host missing");
          HALVO_TRY(take_host(!url.special(), State::PathStart));
        } else {
          // Inside brackets a colon belongs to the IPv6 address and must not start the port.
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer += static_cast<char>(c);
        }
        break;
      case State::Port:
        if (c != kEof && std::isdigit(c)) {
          buffer += static_cast<char>(c);
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.special() && c == '\\')) {
          if (!buffer.empty()) {
            unsigned long v = 0;
            for (char d : buffer) {
              v = v * 10 + static_cast<unsigned long>(d - '0');
              // Checked after every digit, so a long run of digits fails before the value can
              // overflow.
              if (v > 65535) return fail("port out of range");
            }
            const auto def = default_port(url.scheme);
            if (def && *def == v) {
              url.port.reset();
            } else {
              url.port = static_cast<std::uint16_t>(v);
            }
            buffer.clear();
          }
          state = State::PathStart;
          --p;
        } else {
          return fail("invalid port");
        }
        break;
      case State::File:
        // A file URL has a host from the start, empty unless one is named; "file:/x" therefore
        // comes out with an empty host and the path "/x".
        url.host = std::string();
        slash_or_path(c, State::FileSlash);
        break;
      case State::FileSlash:
        slash_or_path(c, State::FileHost);
        break;
      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          // The buffer is kept here on purpose: the path state, which reads the delimiter again,
          // takes "C|" from it as the first segment and turns it into "C:".
          if (is_windows_drive_letter(buffer, false)) {
            // The drive letter is the first path segment, not a host.
            state = State::Path;
          } else if (buffer.empty()) {
            url.host = std::string();
            state = State::PathStart;
          } else {
            HALVO_TRY(take_host(false, State::PathStart));
            // "localhost" and no host mean the same in a file URL, so both give one form.
            if (url.host == "localhost") url.host = std::string();
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;
      case State::PathStart:
        if (url.special()) {
          // A special URL goes through the path state even at the end of the text, so it has at
          // least one empty segment and its path is "/". Other schemes may end with no path at
          // all.
          state = State::Path;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          url.query = std::string();
          state = State::Query;
        } else if (c == '#') {
          url.fragment = std::string();
          state = State::Fragment;
        } else if (c != kEof) {
          state = State::Path;
          if (c != '/') --p;
        }
        break;
      case State::Path:
        if (c == kEof || c == '/' || (url.special() && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (url.special() && c == '\\');
          if (is_double_dot(buffer)) {
            shorten_path(url);
            // A ".." at the end leaves an empty segment, which keeps the closing slash: "/a/b/.."
            // gives "/a/". Before a slash nothing is added, so "/a/../b" gives "/b".
            if (!slash) url.path.emplace_back();
          } else if (is_single_dot(buffer) && !slash) {
            url.path.emplace_back();
          } else if (!is_single_dot(buffer)) {
            if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer, false)) buffer[1] = ':';
            url.path.push_back(buffer);
          }
          buffer.clear();
          if (c == '?') {
            url.query = std::string();
            state = State::Query;
          } else if (c == '#') {
            url.fragment = std::string();
            state = State::Fragment;
          }
        } else {
          encode_into(buffer, static_cast<unsigned char>(c), in_path);
        }
        break;
      case State::OpaquePath:
        if (c == '?') {
          url.query = std::string();
          state = State::Query;
        } else if (c == '#') {
          url.fragment = std::string();
          state = State::Fragment;
        } else if (c == ' ') {
          // Only the last space before a "?" or "#" is encoded; the others stay plain.
          const bool before_query = !remaining.empty() && (remaining[0] == '?' || remaining[0] == '#');
          url.path[0] += before_query ? "%20" : " ";
        } else if (c != kEof) {
          encode_into(url.path[0], static_cast<unsigned char>(c), in_c0);
        }
        break;
      case State::Query:
        if (c == '#' || c == kEof) {
          *url.query += encode(buffer, url.special() ? in_special_query : in_query);
          buffer.clear();
          if (c == '#') {
            url.fragment = std::string();
            state = State::Fragment;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;
      case State::Fragment:
        // Nothing but the end of the text closes a fragment, so a further "#" is kept as it is.
        if (c != kEof) encode_into(*url.fragment, static_cast<unsigned char>(c), in_fragment);
        break;
    }
  }
  return url;
}

}  // namespace halvo::http
