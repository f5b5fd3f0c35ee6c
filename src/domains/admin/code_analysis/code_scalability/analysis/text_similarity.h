#pragma once
// How alike two texts are, from 0.0 (unrelated) to 1.0 (equal): one minus the
// edit distance over characters divided by the larger length in bytes, with
// shortcuts that keep the cost bounded:
//   - both empty 1.0, one empty 0.0;
//   - byte lengths apart by more than 0.8 of the larger: 0.0;
//   - character counts in a ratio below 0.2: the distance is taken as the
//     larger character count.
// So "kitten"/"mitten" give 1 - 1/6, "é"/"e" give 1 - 1/2, and equal texts of
// any length 1.0. The distance costs about one machine operation per 64
// characters of the shorter text for each character of the longer one.
#include <string_view>

#include "domains/admin/code_analysis/code_scalability/analysis/compared_text.h"

namespace halvo::code_scalability {

double text_similarity(std::string_view a, std::string_view b);

// The same measure where it reaches `threshold`; below it, some value under the
// threshold (0.0 when one is not worth the computing), found sooner: a pair whose
// character counts alone show too large a distance is not compared at all, a small
// distance is found by walking the diagonals of the table, and a distance stops as soon
// as it is known to be too large.
double text_similarity_reaching(std::string_view a, std::string_view b, double threshold);

// How a duplicate search measures a pair against its threshold: `bounded` by
// text_similarity_reaching, `full` by the whole text_similarity of every pair (the
// plain road, the same answers, kept to check the other against).
enum class PairMeasure { bounded, full };
double pair_similarity(std::string_view a, std::string_view b, double threshold, PairMeasure measure);
// The same for texts made ready once for all their pairs.
double pair_similarity(const ComparedText& a, const ComparedText& b, double threshold, PairMeasure measure);

}  // namespace halvo::code_scalability
