#include "domains/health/yazio/commands/nutrition_decimal.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace halvo::yazio {
namespace {

constexpr std::string_view kTwoPow52 = "4503599627370496";
constexpr std::string_view kTwoPow96 = "79228162514264337593543950336";

// Whole number digits (no leading zeros, "0" for zero) compared with a limit.
bool below(std::string_view digits, std::string_view limit) {
  if (digits.size() != limit.size()) return digits.size() < limit.size();
  return digits < limit;
}

std::string strip_leading_zeros(std::string s) {
  auto first = s.find_first_not_of('0');
  return first == std::string::npos ? "0" : s.substr(first);
}

// Drops the last digit, adding one to the rest when it was 5 or more.
void cut_rounding_half_up(std::string& digits) {
  const char last = digits.back();
  digits.pop_back();
  if (last < '5') return;
  std::size_t i = digits.size();
  while (i > 0) {
    if (digits[i - 1] != '9') {
      ++digits[i - 1];
      return;
    }
    digits[i - 1] = '0';
    --i;
  }
  digits.insert(digits.begin(), '1');
}

}  // namespace

std::optional<std::string> nutrition_decimal(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const bool negative = std::signbit(value);
  // The exact expansion: a double has at most 1074 digits after the point.
  char buffer[1600];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed, 1100);
  if (ec != std::errc()) return std::nullopt;
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const auto point = text.find('.');
  std::string digits(text.substr(0, point));
  std::string fraction(point == std::string_view::npos ? std::string_view() : text.substr(point + 1));
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::size_t scale = fraction.size();
  digits = strip_leading_zeros(digits + fraction);

  while (scale > 0 && (scale > 28 || !below(digits, kTwoPow52))) {
    cut_rounding_half_up(digits);
    if (digits.empty()) digits = "0";
    --scale;
  }
  digits = strip_leading_zeros(digits);
  if (!below(digits, kTwoPow96)) return std::nullopt;

  // Back to text with `scale` digits after the point, trailing zeros dropped.
  if (digits.size() <= scale) digits.insert(0, scale - digits.size() + 1, '0');
  std::string whole = digits.substr(0, digits.size() - scale);
  std::string frac = digits.substr(digits.size() - scale);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  std::string out = whole;
  if (!frac.empty()) out += "." + frac;
  if (negative && out != "0") out.insert(0, "-");
  return out;
}

}  // namespace halvo::yazio
