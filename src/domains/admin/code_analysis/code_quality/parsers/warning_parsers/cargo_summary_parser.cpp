/*
 * Sorts the lines cargo prints around compiler messages and pulls figures out of its summaries.
 * Two free functions judge a single line by how it opens: whether it starts a compiler message,
 * and whether it is a cargo status line. The parser's methods use regexes compiled once in the
 * constructor, with a cheap text test before each regex. The two extracting methods return nullopt
 * when their figure is absent or does not parse as a whole.
 */
#include <charconv>

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::code_quality {

// Both `cargo fix …` and clippy's `cargo clippy --fix …` name the suggestions to apply.
CargoSummaryParser::CargoSummaryParser()
    : patterns_(compile_all({
          R"(warning:\s*`[^`]+`\s*\([^)]+\)\s*generated\s+\d+\s+warnings?\s*\(run\s+`cargo (?:clippy --)?fix[^`]*`\s*to apply\s+(\d+)\s+suggestions?\))",
          R"(warning:\s*generated\s+\d+\s+warnings?\s*\(run\s+`cargo (?:clippy --)?fix[^`]*`\s*to apply\s+(\d+)\s+suggestions?\))",
      })),
      duration_(regex::Regex::must(R"(Finished.*in\s+(\d+\.?\d*)s)")),
      tally_(regex::Regex::must(
          R"(^\s*warning:\s*(?:`[^`]+`\s*\([^)]*\)\s*)?generated\s+\d+\s+warnings?\b)")) {}

// The fix advice need not be there: "warning: `app` (lib) generated 3 warnings" is a tally, and so
// is "warning: generated 1 warning".
bool CargoSummaryParser::is_tally_line(std::string_view line) const {
  return contains(line, "generated") && tally_.is_match(line);
}

bool opens_compiler_message(std::string_view line) {
  // These closing errors must be ruled out first, because the next test accepts every line that
  // starts with "error:".
  if (line.starts_with("error:") && (contains(line, "could not compile") || contains(line, "aborting due to")))
    return false;
  if (line.starts_with("warning:") || line.starts_with("warning[") || line.starts_with("error:") ||
      line.starts_with("error["))
    return true;
  // The short form starts with a path in the first column, so indented lines cannot be one. The
  // empty test must come before line[0] is read.
  if (line.empty() || line[0] == ' ' || line[0] == '\t') return false;
  if (!contains(line, ": warning") && !contains(line, ": error")) return false;
  // Matches heads such as "src/a.rs:3:5: warning: " or "src/a.rs:3:5: error[E0308]: ". The
  // substring test above keeps most lines away from this regex.
  static const auto short_head = regex::Regex::must(R"(^[^\s:][^:]*:\d+:\d+: (?:warning|error)(?:\[[^\]]*\])?: )");
  return short_head.is_match(line);
}

bool is_cargo_progress_line(std::string_view line) {
  // Shorter words are padded to the twelfth column; a word of twelve letters
  // starts the line.
  std::size_t pad = 0;
  while (pad < line.size() && line[pad] == ' ') ++pad;
  std::size_t end = pad;
  while (end < line.size() && ((line[end] >= 'A' && line[end] <= 'Z') || (line[end] >= 'a' && line[end] <= 'z') ||
                               line[end] == '-'))
    ++end;
  // The word must end exactly at column 12 and be followed by a space: "   Compiling app" has 3
  // blanks and 9 letters, "    Finished dev" has 4 and 8. A line that ends with the word is
  // refused.
  if (end == pad || end >= line.size() || line[end] != ' ' || end != 12) return false;
  static constexpr std::string_view kStatus[] = {
      "Adding",     "Archiving",   "Blocking",    "Building",   "Checking",  "Compiling",   "Creating",
      "Doc-tests",  "Documenting", "Downgrading", "Downloaded", "Downloading", "Finished", "Fixed",
      "Fixing",     "Fresh",       "Generated",   "Ignored",    "Installed", "Installing",  "Locking",
      "Migrating",  "Packaged",    "Packaging",   "Removed",    "Removing",  "Replaced",    "Replacing",
      "Running",    "Scraping",    "Skipping",    "Summary",    "Unpacking", "Updated",     "Updating",
      "Upgrading",  "Uploaded",    "Uploading",   "Vendoring",  "Verifying", "Waiting",     "Packing"};
  const std::string_view word = line.substr(pad, end - pad);
  // Alignment alone is not proof, since indented text can also have a word ending at column 12, so
  // the word must be a listed one, in the same case.
  for (auto s : kStatus)
    if (s == word) return true;
  return false;
}

std::optional<std::uint32_t> CargoSummaryParser::auto_fixable_count(std::string_view text) const {
  if (!may_match(patterns_, text)) return std::nullopt;
  for (const auto& p : patterns_.list) {
    auto m = p.find(text);
    if (!m || !m->has(1)) continue;
    std::string_view digits = *m->group(1);
    std::uint32_t v = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // A number too large for 32 bits sets ec, and the loop moves on to the next pattern instead of
    // returning a cut value. "to apply 2 suggestions" gives 2.
    if (ec == std::errc() && ptr == digits.data() + digits.size()) return v;
  }
  return std::nullopt;
}

std::optional<double> CargoSummaryParser::extract_build_duration(std::string_view text) const {
  if (!contains(text, "Finished")) return std::nullopt;  // the pattern's first word
  auto m = duration_.find(text);
  if (!m) return std::nullopt;
  // Group 1 is not optional in the pattern, so a match has it. In "Finished in 1.25s" it is
  // "1.25".
  std::string_view digits = *m->group(1);
  if (!digits.empty() && digits.back() == '.') digits.remove_suffix(1);  // "3." is 3 seconds
  double v = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  return v;
}

}  // namespace halvo::code_quality
