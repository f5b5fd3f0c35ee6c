/*
 * Recognises warnings about names that break snake case and turns each into one issue with a
 * proposed new name. The parser opens with match_named, which tries the constructor's patterns,
 * and prefers the name the compiler itself proposes on a help line. The conversion done here is
 * the fallback for text without such a line.
 */
#include <unicode/uchar.h>
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/block_scope.h"

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"
#include "support/text/text.h"

namespace halvo::code_quality {
std::string to_snake_case(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 4);
  for (std::size_t pos = 0; pos < name.size();) {
    const std::size_t start = pos;
    auto c = text::decode_utf8(name, pos);
    // ICU answers the Uppercase property; text::to_lower gives the full mapping.
    if (c && u_hasBinaryProperty(static_cast<UChar32>(*c), UCHAR_UPPERCASE)) {
      // Written before the first character too, so `MyVar` is `_my_var` until the lead is cut; an
      // underscore already there is kept, so `My_Var` ends as `my__var`.
      out.push_back('_');
      out += text::to_lower(name.substr(start, pos - start));
    } else {
      // Bytes that decode to no character also land here and are copied unchanged.
      out.append(name.substr(start, pos - start));
    }
  }
  const std::size_t lead = out.find_first_not_of('_');
  // A name made only of underscores gives an empty string.
  return lead == std::string::npos ? std::string() : out.substr(lead);
}

// Each pattern has exactly one group, the name, because match_named reads group 1.
SnakeCaseParser::SnakeCaseParser()
    : RustWarningParser({
          R"(warning:\s*variable `([^`]+)` should have a snake case name)",
          R"(warning\[non_snake_case\]:\s*variable `([^`]+)` should have a snake case name)",
          R"(warning:\s*`([^`]+)` should have a snake case name)",
          R"(warning\[non_snake_case\]:\s*`([^`]+)` should have a snake case name)",
          R"(WARNING\s+variable `([^`]+)` should have a snake case name)",
          R"(WARNING\s+`([^`]+)` should have a snake case name)",
      }) {}

std::optional<CodeIssue> SnakeCaseParser::parse(std::string_view line, std::optional<std::string_view> context) const {
  auto warning = match_named(line, context);
  if (!warning) return std::nullopt;
  const auto& [name, text, loc] = *warning;
  const auto source = find_source_line(text, loc.line, {});

  std::vector<std::string> suggestions;
  if (!text.empty()) {
    static const auto backticked = regex::Regex::must("`([^`]+)`");
    // Reads the text and not `name`, so the answer is the same for every line of a block; the
    // first backquoted word on the help line is taken.
    auto help = remembered(text, "snake help", [&]() -> std::optional<std::string> {
      for (auto l : TextLines(text)) {
        if (!contains(l, "help:") || !contains(l, "snake case")) continue;
        if (auto b = backticked.find(l)) return b->get(1);
      }
      return std::nullopt;
    });
    if (help) suggestions.push_back("Convert to snake case: `" + *help + "`");
    // Without a help line, `fooBar` is answered with `foo_bar`.
    if (suggestions.empty()) suggestions.push_back("Convert to snake case: `" + to_snake_case(name) + "`");
  }

  CodeIssue issue = full_location_issue("snake_case", "non_snake_case", loc);
  issue.message = "Variable `" + name + "` should have a snake case name";
  issue.suggestions = std::move(suggestions);
  issue.actual_code = source ? *source : number_or_unknown(loc);
  issue.metadata = json::Value{{"variable_name", name}};
  return issue;
}

}  // namespace halvo::code_quality
