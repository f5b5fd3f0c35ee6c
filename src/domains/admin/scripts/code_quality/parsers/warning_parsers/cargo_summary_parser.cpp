#include <charconv>

#include "domains/admin/scripts/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::code_quality {

// Both `cargo fix …` and clippy's `cargo clippy --fix …` name the suggestions to apply.
CargoSummaryParser::CargoSummaryParser()
    : patterns_(compile_all({
          R"(warning:\s*`[^`]+`\s*\([^)]+\)\s*generated\s+\d+\s+warnings?\s*\(run\s+`cargo (?:clippy --)?fix[^`]*`\s*to apply\s+(\d+)\s+suggestions?\))",
          R"(warning:\s*generated\s+\d+\s+warnings?\s*\(run\s+`cargo (?:clippy --)?fix[^`]*`\s*to apply\s+(\d+)\s+suggestions?\))",
      })),
      duration_(regex::Regex::must(R"(Finished.*in\s+(\d+\.?\d*)s)")) {}

std::optional<std::uint32_t> CargoSummaryParser::auto_fixable_count(std::string_view text) const {
  if (!may_match(patterns_, text)) return std::nullopt;
  for (const auto& p : patterns_.list) {
    auto m = p.find(text);
    if (!m || !m->has(1)) continue;
    std::string_view digits = *m->group(1);
    std::uint32_t v = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec == std::errc() && ptr == digits.data() + digits.size()) return v;
  }
  return std::nullopt;
}

std::optional<double> CargoSummaryParser::extract_build_duration(std::string_view text) const {
  if (!contains(text, "Finished")) return std::nullopt;  // the pattern's first word
  auto m = duration_.find(text);
  if (!m) return std::nullopt;
  std::string_view digits = *m->group(1);
  if (!digits.empty() && digits.back() == '.') digits.remove_suffix(1);  // "3." is 3 seconds
  double v = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  return v;
}

}  // namespace halvo::code_quality
