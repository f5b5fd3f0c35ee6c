#pragma once
// A 64-bit float as the decimal text bound to a NUMERIC column, keeping only
// the digits the float reliably carries: its exact decimal expansion is cut
// from the right one digit at a time, rounding half up at each cut, until the
// digits read as a whole number are below 2^52 and at most 28 stand after the
// point; trailing zeros after the point are dropped. 0.1 -> "0.1",
// 0.1 + 0.2 -> "0.3", 1850.7 -> "1850.7".
#include <optional>
#include <string>

namespace halvo::yazio {

// None for a value that is not finite or lies beyond a 96-bit decimal (about 7.9e28).
std::optional<std::string> nutrition_decimal(double value);

}  // namespace halvo::yazio
