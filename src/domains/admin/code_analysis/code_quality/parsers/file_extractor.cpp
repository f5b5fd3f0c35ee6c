#include "domains/admin/code_analysis/code_quality/parsers/file_extractor.h"

#include <charconv>

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "support/text/text.h"

namespace halvo::code_quality {
namespace {

// ASCII digits only, at most 4294967295.
std::optional<std::uint32_t> read_u32(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint32_t v = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  return v;
}

std::string slashes(std::string_view path) {
  std::string s(path);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// Compiled once: every parser holds an extractor, and they all share the patterns.
const std::array<regex::Regex, 5>& location_patterns() {
  // The type checker's own head comes first, so that a "a:1:2" inside its message never
  // stands in for the position it prints before the code.
  static const std::array<regex::Regex, 5> p{
      regex::Regex::must(R"(^\s*(.+?)\((\d+),(\d+)\): (?:error|warning) TS\d+)"),
      regex::Regex::must(R"(--> ([^:]+):(\d+):(\d+))"), regex::Regex::must(R"(at ([^:]+):(\d+):(\d+))"),
      regex::Regex::must(R"(in ([^:]+):(\d+):(\d+))"), regex::Regex::must(R"(([^:]+):(\d+):(\d+))")};
  return p;
}

}  // namespace

FileExtractor::FileExtractor() : patterns_(location_patterns()) {}

std::optional<CheckerHeadGroups> checker_head_groups(std::string_view line, std::string_view head) {
  // The head ends in "(L,C): error TSnnnn" (or warning): its last "): " closes the column,
  // and digits hold no "," or "(", so the column and line lie right before it.
  const auto close = head.rfind("): ");
  if (close == std::string_view::npos) return std::nullopt;
  const auto comma = head.rfind(',', close);
  if (comma == std::string_view::npos) return std::nullopt;
  const auto open = head.rfind('(', comma);
  if (open == std::string_view::npos) return std::nullopt;
  // `\s*` takes all the leading white space when the path can still start after it.
  const std::size_t start = line.size() - text::trim_start(line).size();
  if (open <= start) return std::nullopt;
  return CheckerHeadGroups{head.substr(start, open - start), head.substr(open + 1, comma - open - 1),
                           head.substr(comma + 1, close - comma - 1)};
}

FileLocation FileExtractor::extract_location(std::string_view text) const {
  if (text.empty()) return {};
  // Every extractor holds the same patterns, so one answer per block serves them all.
  return remembered_location(text, [&] { return search(text); });
}

FileLocation FileExtractor::search(std::string_view text) const {
  for (std::string_view line : TextLines(text)) {
    for (std::size_t p = 0; p < patterns_.size(); ++p) {
      std::optional<CheckerHeadGroups> groups;
      if (p == 0) {
        // The whole match alone is cheaper; its groups are read from it, and
        // asked of the pattern only where that reading gives none.
        const auto head = patterns_[0].find_span(line);
        if (!head) continue;
        groups = checker_head_groups(line, line.substr(0, head->second));
      }
      std::optional<regex::Match> m;
      if (!groups) {
        m = patterns_[p].find(line);
        if (!m) continue;
        groups = CheckerHeadGroups{*m->group(1), *m->group(2), *m->group(3)};
      }
      auto line_no = read_u32(groups->line);
      auto column = read_u32(groups->column);
      if (!line_no || !column) continue;
      std::string_view path = groups->path;
      FileLocation loc;
      loc.file = file_name_of(path);
      loc.full_path = trimmed(path);
      loc.raw_line = trimmed(line);
      loc.line = line_no;
      loc.column = column;
      return loc;
    }
  }
  return {};
}

std::string file_name_of(std::string_view path) {
  if (path.empty()) return {};
  std::string s = slashes(path);
  auto slash = s.rfind('/');
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

std::optional<std::string> file_extension_of(const std::optional<std::string>& file_name) {
  if (!file_name) return std::nullopt;
  auto dot = file_name->rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  return file_name->substr(dot + 1);
}

std::optional<std::string> directory_of(std::string_view path) {
  if (path.empty()) return std::nullopt;
  std::string s = slashes(path);
  auto slash = s.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return s.substr(0, slash);
}

std::string format_location(const FileLocation& location) {
  if (!location.file) return "unknown location";
  std::string label;
  if (location.full_path) {
    if (auto dir = directory_of(*location.full_path)) label += *dir + "/";
  }
  label += *location.file;
  if (location.line) {
    label += ":" + std::to_string(*location.line);
    if (location.column) label += ":" + std::to_string(*location.column);
  }
  return label;
}

}  // namespace halvo::code_quality
