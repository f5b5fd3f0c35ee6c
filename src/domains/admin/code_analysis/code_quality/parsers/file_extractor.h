#pragma once
// Finds where a tool message points to: the type checker's "path(line,col): error TSnnnn",
// or "path:line:column" after "--> ", "at ", "in ", or on its own; and derives the pieces
// of a location that issues carry.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/regex.h"

namespace halvo::code_quality {

// Either every part is present or none is.
struct FileLocation {
  std::optional<std::string> file;       // bare file name
  std::optional<std::string> full_path;  // the path as matched, trimmed
  std::optional<std::string> raw_line;   // the line the location was found in, trimmed
  std::optional<std::uint32_t> line;
  std::optional<std::uint32_t> column;
};

class FileExtractor {
 public:
  FileExtractor();  // compiles the five patterns
  // The first line of the text that holds a usable location decides; never fails.
  FileLocation extract_location(std::string_view text) const;

 private:
  FileLocation search(std::string_view text) const;
  std::array<regex::Regex, 5> patterns_;  // type checker, arrow, "at", "in", bare
};

// The groups (path, line, column) of the type checker's head pattern
// `^\s*(.+?)\((\d+),(\d+)\): (?:error|warning) TS\d+` in `line`, read from the whole match
// `head` of the same pattern without groups (which a search finds far more cheaply);
// nothing when the match starts its path inside the leading white space, which only the
// pattern with groups can tell.
struct CheckerHeadGroups {
  std::string_view path;
  std::string_view line;
  std::string_view column;
};
std::optional<CheckerHeadGroups> checker_head_groups(std::string_view line, std::string_view head);

inline FileExtractor new_file_extractor() { return FileExtractor(); }

std::string file_name_of(std::string_view path);
std::optional<std::string> file_extension_of(const std::optional<std::string>& file_name);
std::optional<std::string> directory_of(std::string_view path);
// "unknown location", or [directory/]file[:line[:column]].
std::string format_location(const FileLocation& location);

}  // namespace halvo::code_quality
