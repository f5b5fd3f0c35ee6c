#include "domains/admin/scripts/code_quality/parsers/file_extractor.h"

#include <charconv>

#include "domains/admin/scripts/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/parser_steps.h"

namespace halvo::admin::code_quality {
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

}  // namespace

FileExtractor::FileExtractor()
    // The type checker's own head comes first, so that a "a:1:2" inside its message never
    // stands in for the position it prints before the code.
    : patterns_{regex::Regex::must(R"(^\s*(.+?)\((\d+),(\d+)\): (?:error|warning) TS\d+)"),
                regex::Regex::must(R"(--> ([^:]+):(\d+):(\d+))"), regex::Regex::must(R"(at ([^:]+):(\d+):(\d+))"),
                regex::Regex::must(R"(in ([^:]+):(\d+):(\d+))"), regex::Regex::must(R"(([^:]+):(\d+):(\d+))")} {}

FileLocation FileExtractor::extract_location(std::string_view text) const {
  if (text.empty()) return {};
  // Every extractor holds the same patterns, so one answer per block serves them all.
  return remembered_location(text, [&] { return search(text); });
}

FileLocation FileExtractor::search(std::string_view text) const {
  for (std::string_view line : TextLines(text)) {
    for (const auto& pattern : patterns_) {
      auto m = pattern.find(line);
      if (!m) continue;
      auto line_no = read_u32(*m->group(2));
      auto column = read_u32(*m->group(3));
      if (!line_no || !column) continue;
      std::string_view path = *m->group(1);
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

}  // namespace halvo::admin::code_quality
