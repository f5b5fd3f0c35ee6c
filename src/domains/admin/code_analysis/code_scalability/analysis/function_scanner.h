#pragma once
// The functions of a source text, found by their signature: the keyword fn, a
// name, a parameter list, an optional return type and the opening brace. A
// declaration without a body (ending in ";") is passed over. Each function's
// body runs from its "fn" through the brace that closes the first one opened
// (braces in strings and comments count too), within 10000 characters;
// a function whose body does not close by then is left out.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/code_analysis/code_scalability/analysis/text_similarity.h"
#include "domains/admin/code_analysis/code_scalability/models/scalability_records.h"
#include "support/time/clock.h"

namespace halvo::code_scalability {

struct FoundFunction {
  std::string name;
  std::size_t offset = 0;  // byte offset of its "fn"
  std::uint64_t line = 1;  // 1-based line of its "fn"
  std::string body;
};

inline constexpr std::string_view kSuggestedRefactoring = "Consider extracting common functionality";
// The duplicate search stops comparing once this much time has passed.
inline constexpr std::chrono::milliseconds kDuplicateSearchBudget{2000};

// Every function in text order; each gets the body and line of its own place.
std::vector<FoundFunction> scan_functions(std::string_view text);

// The record of one function: name and signature the function's name, one
// location (column 1, the body as content), the given similarity.
DuplicateFunction duplicate_record(const FoundFunction& f, std::string_view file_path, double similarity);
DuplicateFunction duplicate_record(std::string_view name, std::uint64_t line, std::string_view body,
                                   std::string_view file_path, double similarity);

// Whether two bodies are close enough in length to be compared at all: byte
// lengths apart by at most 0.3 of the larger, neither over 5000 bytes.
bool comparable_lengths(std::size_t a, std::size_t b);

// The near-duplicates among the functions of one text: bodies over 5000 bytes
// are dropped; each pair (i, j), i before j, of comparable length whose text
// similarity reaches the threshold gives one record for function i with that
// similarity. Stops early, without error, once the budget is spent on `clock`'s
// monotonic time.
std::vector<DuplicateFunction> find_duplicate_functions(const time::Clock& clock, std::string_view text,
                                                        std::string_view file_path, double threshold,
                                                        std::chrono::milliseconds budget = kDuplicateSearchBudget);
// The same over the functions a scan of the text has found.
std::vector<DuplicateFunction> find_duplicate_functions(const time::Clock& clock,
                                                        const std::vector<FoundFunction>& functions,
                                                        std::string_view file_path, double threshold,
                                                        std::chrono::milliseconds budget = kDuplicateSearchBudget,
                                                        PairMeasure measure = PairMeasure::bounded);

}  // namespace halvo::code_scalability
