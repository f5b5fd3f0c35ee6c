/*
 * Turns warnings about enums that are never used, or variants that are never constructed, into a
 * CodeIssue. Both kinds share the patterns and the hint rules; a flag taken from the warning line
 * then picks the issue type, the message and the last suggestion.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::code_quality {

// The third pattern takes a bare name without the word `enum`. UnusedMacroParser has the same
// pattern, so such a line fits both parsers.
UnusedEnumParser::UnusedEnumParser()
    : RustWarningParser({
          R"(warning:\s*enum `([^`]+)` is never used)",
          R"(warning\[dead_code\]:\s*enum `([^`]+)` is never used)",
          R"(warning:\s*`([^`]+)` is never used)",
          R"(warning:\s*enum `([^`]+)` is never constructed)",
          R"(warning:\s*variant `([^`]+)` is never constructed)",
          R"(warning\[dead_code\]:\s*variant `([^`]+)` is never constructed)",
          R"((?i)warning(?:\[dead_code\])?:\s*(?:enum|variant)\s+`([^`]+)`\s+is never (?:used|constructed))",
      }) {}

std::optional<CodeIssue> UnusedEnumParser::parse(std::string_view line,
                                                 std::optional<std::string_view> context) const {
  auto warning = match_named(line, context);
  if (!warning) return std::nullopt;
  const auto& [name, text, loc] = *warning;
  // Tested on the warning line rather than the whole text, so that the word in quoted source or
  // notes does not count.
  const bool variant = contains(line, "variant");
  const auto code_line = first_line_with(text, "enum");
  static const std::vector<HintRule> rules = {
      fixed_hint("note:", "dead_code", "Consider removing the unused enum or add #[allow(dead_code)] attribute"),
      fixed_hint("help:", "remove this enum", "Remove the unused enum"),
      fixed_hint("help:", "prefix with underscore", "Prefix the enum name with underscore to suppress the warning"),
  };
  auto suggestions = collect_hint_suggestions(text, rules);
  // Added whatever the rules found, so the list is not empty even when the text holds no hints.
  suggestions.push_back((variant ? "Consider removing unused variant: " : "Consider removing unused enum: ") + name);

  CodeIssue issue = full_location_issue("unused_enum", "dead_code", loc);
  // Only the type is changed; the rest of the issue stays as made for an unused enum, with the
  // same `dead_code` lint.
  if (variant) issue.issue_type = "unused_enum_variant";
  issue.message = variant ? "Enum variant '" + name + "' is never constructed" : "Enum '" + name + "' is never used";
  issue.suggestions = std::move(suggestions);
  issue.actual_code = code_line ? *code_line : number_or_unknown(loc);
  // A variant's own name also goes out as `enum_name`; `is_variant` tells which of the two it is.
  issue.metadata = json::Value{{"enum_name", name}, {"is_variant", variant}};
  return issue;
}

}  // namespace halvo::code_quality
