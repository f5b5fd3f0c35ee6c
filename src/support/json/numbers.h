#pragma once
// Numbers as text, independent of the locale.
#include <string>

namespace halvo::json {

// JSON form of a 64-bit float: the shortest digits that read back to the same value, laid out
// as plain decimal while the value has at most 16 integer digits and no more than 4 zeros after
// the point (5.0 -> "5.0", 0.00001 -> "0.00001"), else as exponent form without "+"
// (1e16 -> "1e16", 1e-7 -> "1e-7", 1.5e20 -> "1.5e20"). NaN and the infinities -> "null".
std::string format_f64(double v);
// The same for a 32-bit float (shortest digits of single precision; plain decimal up to 13
// integer digits and 5 zeros after the point).
std::string format_f32(float v);
void append_f64(std::string& out, double v);
void append_f32(std::string& out, float v);

// Fixed number of fraction digits, as "%.{precision}f" would give in the C locale
// (correctly rounded, ties to even on exact halves): format_fixed(2.25, 1) -> "2.2".
// NaN -> "NaN", infinities -> "inf" / "-inf".
std::string format_fixed(double v, int precision);

// Shortest digits that read back to the same value, always as plain decimal without exponent,
// whole numbers without a fraction (1.0 -> "1", 0.25 -> "0.25", 1e20 -> "100000000000000000000").
// NaN -> "NaN", infinities -> "inf" / "-inf".
std::string display_f64(double v);
std::string display_f32(float v);

// The float nearest to d, as a f32 field reads a number; beyond the float range an infinity.
float narrow_to_float(double d);

}  // namespace halvo::json
