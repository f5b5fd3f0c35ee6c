#pragma once
// The figures of one source file that depend on that file alone: language,
// line kinds, complexity, architectural category and the priority flag.
// Plain functions: no file access, no state, no failure.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace halvo::modularity {

struct LineKinds {
  std::uint64_t lines = 0;
  std::uint64_t code = 0;
  std::uint64_t comments = 0;
  std::uint64_t blank = 0;
};

// "rust", "typescript", ... by the lower-cased extension; "unknown" otherwise.
std::string detect_modularity_language(std::string_view path);

// Lines cut at line feeds; a trimmed line is blank, a comment when it starts
// with one of the markers // /* * # <!-- -- ' ; (for every language), else code.
LineKinds count_line_kinds(std::string_view text);

// Occurrences of 14 control-flow keywords anywhere in the text, times the
// language's factor, capped at 20.
double count_complexity_keywords(std::string_view text, std::string_view language);

// "Backend/Core", "Frontend/Component", ... or "Other".
std::string classify_module_path(std::string_view path, std::string_view language);

bool is_priority_file(std::string_view path, const std::vector<std::string>& priority);

// Non-overlapping occurrences of `needle` (non-empty) in `text`.
std::uint64_t count_occurrences(std::string_view text, std::string_view needle);

}  // namespace halvo::modularity
