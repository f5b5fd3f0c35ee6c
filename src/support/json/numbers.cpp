#include "support/json/numbers.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace halvo::json {
namespace {

// Shortest round-trip digits of |v| (finite, non-zero) and the exponent `kk` such that
// 10^(kk-1) <= |v| < 10^kk, i.e. value = 0.DIGITS x 10^kk.
struct Digits {
  char d[32];
  int n = 0;
  int kk = 0;
};

template <class F>
Digits shortest_digits(F v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  // buf: D[.DDDD]e[+-]XX
  Digits out;
  const char* p = buf;
  const char* end = r.ptr;
  while (p < end && *p != 'e') {
    if (*p != '.') out.d[out.n++] = *p;
    ++p;
  }
  int exp = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exp);
  // Drop trailing zeros of the mantissa (to_chars gives none, but stay safe).
  while (out.n > 1 && out.d[out.n - 1] == '0') --out.n;
  out.kk = exp + 1;
  return out;
}

// Layout of the shortest digits as the JSON writer does it. `upper` is the largest kk written
// in plain decimal, `lower` the smallest (exclusive bound lower-1).
template <class F>
void append_json_float(std::string& out, F v, int upper, int lower_exclusive) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  if (std::signbit(v)) out += '-';
  if (v == 0) {
    out += "0.0";
    return;
  }
  Digits g = shortest_digits(v);
  const int length = g.n;
  const int kk = g.kk;
  const int k = kk - length;
  if (k >= 0 && kk <= upper) {
    out.append(g.d, length);
    out.append(static_cast<std::size_t>(kk - length), '0');
    out += ".0";
  } else if (kk > 0 && kk <= upper) {
    out.append(g.d, kk);
    out += '.';
    out.append(g.d + kk, length - kk);
  } else if (kk > lower_exclusive && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out.append(g.d, length);
  } else {
    out += g.d[0];
    if (length > 1) {
      out += '.';
      out.append(g.d + 1, length - 1);
    }
    out += 'e';
    char eb[8];
    auto r = std::to_chars(eb, eb + sizeof eb, kk - 1);
    out.append(eb, r.ptr);
  }
}

template <class F>
std::string display_float(F v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  std::string out;
  if (std::signbit(v)) out += '-';
  if (v == 0) {
    out += '0';
    return out;
  }
  Digits g = shortest_digits(v);
  if (g.kk >= g.n) {
    out.append(g.d, g.n);
    out.append(static_cast<std::size_t>(g.kk - g.n), '0');
  } else if (g.kk > 0) {
    out.append(g.d, g.kk);
    out += '.';
    out.append(g.d + g.kk, g.n - g.kk);
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-g.kk), '0');
    out.append(g.d, g.n);
  }
  return out;
}

}  // namespace

void append_f64(std::string& out, double v) { append_json_float(out, v, 16, -5); }
void append_f32(std::string& out, float v) { append_json_float(out, v, 13, -6); }

std::string format_f64(double v) {
  std::string s;
  append_f64(s, v);
  return s;
}

std::string format_f32(float v) {
  std::string s;
  append_f32(s, v);
  return s;
}

std::string format_fixed(double v, int precision) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  if (precision < 0) precision = 0;
  std::string s(400 + static_cast<std::size_t>(precision), '\0');
  auto r = std::to_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed, precision);
  s.resize(static_cast<std::size_t>(r.ptr - s.data()));
  return s;
}

std::string display_f64(double v) { return display_float(v); }
std::string display_f32(float v) { return display_float(v); }

float narrow_to_float(double d) {
  // Halfway between the largest float and the next power of two rounds up to infinity.
  constexpr double limit = 0x1.ffffffp127;
  if (std::isfinite(d) && std::fabs(d) >= limit) return d < 0 ? -INFINITY : INFINITY;
  return static_cast<float>(d);
}

}  // namespace halvo::json
