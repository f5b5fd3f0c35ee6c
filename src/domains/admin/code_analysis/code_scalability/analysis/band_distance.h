#pragma once
// The Levenshtein distance of two ASCII texts up to a limit, bit-parallel along a band
// of the table's diagonals that fits one to four machine words.
#include <cstddef>
#include <optional>
#include <string_view>

#include "domains/admin/code_analysis/code_scalability/analysis/char_places.h"

namespace halvo::code_scalability {

// The widest band computed here: diagonals either side of the last cell's.
inline constexpr std::size_t kWidestBand = 256;

// `rows` and `columns` ASCII, `rows` at least as long, `places` built from `rows`;
// `floor` a number the distance is known not to be under.
// At most `limit`: the distance itself; over it: some number over the limit. Nothing
// where the band for that limit would be wider than kWidestBand and a narrower one did
// not find the distance.
std::optional<std::size_t> band_distance(std::string_view rows, const CharPlaces& places, std::string_view columns,
                                         std::size_t limit, std::size_t floor = 0);

}  // namespace halvo::code_scalability
