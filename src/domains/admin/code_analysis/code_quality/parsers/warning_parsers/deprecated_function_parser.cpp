/*
 * Reports the use of a deprecated function or method as a CodeIssue. The header line gives the
 * name and, in some forms, the reason; the text around it gives the location, the code line and
 * the suggestions. The location must be found before the code line, because its line number is
 * needed to pick out the quoted source.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::code_quality {
namespace {

// The first block line that names a deprecated function, or the quoted source line
// whose number the warning gives, whichever comes first; trimmed whole.
std::optional<std::string> find_deprecated_line(std::string_view text, std::optional<std::uint32_t> n) {
  auto at = first_line_where(text, "deprecated function",
                             [](std::string_view line) { return contains(line, "deprecated function"); });
  // The quoted line replaces the phrase only when it stands earlier. If the phrase is at index 0
  // and the quote at 3, index 0 stays; a method warning without the phrase uses the quote.
  if (n)
    if (auto quoted = gutter_line(text, *n); quoted && (!at || *quoted < *at)) at = quoted;
  if (!at) return std::nullopt;
  return trimmed(TextLines(text)[*at]);
}

}  // namespace

// Group 1 is the name in every pattern. Group 2, the reason, exists only in the forms that go on
// with a colon after the name.
DeprecatedFunctionParser::DeprecatedFunctionParser()
    : RustWarningParser({
          R"(warning:\s*use of deprecated function\s*`([^`]+)`:\s*(.+))",
          R"(warning\[deprecated\]:\s*use of deprecated function\s*`([^`]+)`:\s*(.+))",
          R"(warning:\s*`([^`]+)` is deprecated)",
          R"(warning:\s*deprecated function\s*`([^`]+)`)",
          R"(warning:\s*use of deprecated method\s*`([^`]+)`:\s*(.+))",
          R"(warning\[deprecated\]:\s*use of deprecated method\s*`([^`]+)`:\s*(.+))",
          R"(warning:\s*deprecated method\s*`([^`]+)`)",
          R"(WARNING\s+use of deprecated function\s*`([^`]+)`:\s*(.+))",
          R"(WARNING\s+`([^`]+)` is deprecated)",
          R"(WARNING\s+deprecated function\s*`([^`]+)`)",
          R"(WARNING\s+use of deprecated method\s*`([^`]+)`:\s*(.+))",
          R"(WARNING\s+deprecated method\s*`([^`]+)`)",
      }) {}

std::optional<CodeIssue> DeprecatedFunctionParser::parse(std::string_view line,
                                                         std::optional<std::string_view> context) const {
  auto m = match_rule_b(patterns_, line);
  if (!m) return std::nullopt;
  const std::string name = m->match.has(1) ? m->match.get(1) : std::string("unknown");
  // "warning: `old` is deprecated" has no second group, so the name is old and the reason is this
  // default text.
  const std::string reason = m->match.has(2) ? m->match.get(2) : std::string("Function is deprecated");

  const auto text = text_of(line, context);
  const auto loc = file_extractor_.extract_location(text);
  const auto code_line = find_deprecated_line(text, loc.line);

  // Must stay static: the lambda below captures nothing and can use it only because it has static
  // storage. It is also compiled just once.
  static const auto renamed = regex::Regex::must("Renamed to `([^`]+)`");
  static const std::vector<HintRule> rules = {
      HintRule{"Renamed to", "",
               [](std::string_view l) -> std::optional<std::string> {
                 // For "Renamed to `new_api`" the suggestion names new_api. A line that has the
                 // words but no name in backticks gives no suggestion.
                 if (auto r = renamed.find(l)) return "Use '" + r->get(1) + "' instead of the deprecated function";
                 return std::nullopt;
               }},
      fixed_hint("help:", "", "Update to the new API"),
  };
  auto suggestions = collect_hint_suggestions(text, rules);

  CodeIssue issue = full_location_issue("deprecated_function", "deprecated", loc);
  // The message is the same for functions and methods; the name and the reason are found only in
  // the metadata.
  issue.message = "Use of deprecated function";
  issue.suggestions = std::move(suggestions);
  issue.actual_code = code_line ? *code_line : number_or_unknown(loc);
  issue.metadata = json::Value{{"deprecation_reason", reason}, {"function_name", name}};
  return issue;
}

}  // namespace halvo::code_quality
